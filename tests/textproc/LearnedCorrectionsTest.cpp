/*
 * Checks how learned rules are stored, judged and put to use. save writes a file and keeps the
 * rules in memory, loadRules and cachedRules give them back, activeRules turns those in force into
 * two lookup maps, and apply rewrites a text with such maps. The tests seed a fresh path through
 * save or by writing raw bytes, then look at the file, the returned rules or the changed text. The
 * shared lock is held around save and cachedRules and released before loadRules, activeRules,
 * recentRules, wrongForms or reset is called.
 */
#include "textproc/LearnedCorrections.h"

#include "TestPrinters.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>

namespace {

using Rule = LearnedCorrections::Rule;

const QDateTime kNow = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// Gives a date the given number of days before the fixed clock, in the text form the rules store,
// so a rule's age does not depend on the day the tests run.
QString ago(int days)
{
    return LearnedCorrections::formatInternetDate(kNow.addDays(-days));
}

// The values fill the fields by position, and the six empty braces leave the optional ones unset.
// A field added or moved in Rule shifts what lands where, so this line has to follow such a
// change.
Rule rule(const QString& from, const QString& to, qint64 hits, const QString& last)
{
    return Rule { from, to, hits, last, {}, {}, {}, {}, {}, {} };
}

// Returns a word test over a fixed list and, when given a counter, adds one for each word asked
// about. The returned function keeps the pointer, so the counter must live as long as the function
// does.
LearnedCorrections::WordTest commonWords(int* calls = nullptr)
{
    return [calls](const QString& w) {
        if (calls)
            ++*calls;
        static const QSet<QString> words { "casa", "cassa", "milano", "a", "vado", "domani", "roma", "nord", "perché" };
        return words.contains(w);
    };
}

QString freshFile()
{
    return QDir(testHome())
        .filePath(QStringLiteral("users/%1/learned-corrections.json")
                      .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// A file that cannot be read gives the same empty bytes as an empty one; tests that care about the
// difference check for existence separately.
QByteArray fileBytes(const QString& path)
{
    return readWholeFile(path).value_or(QByteArray());
}

} // namespace

// Pins the layout of the file: keys in alphabetical order, a space on both sides of the colon,
// accented letters written as they are and no line break at the end. A change in the encoder that
// still gives valid JSON fails here.
TEST(LearnedCorrections, FileIsWrittenByteForByte)
{
    Rule full = rule("milanno", "Milano", 2, "2025-03-14T09:26:53Z");
    // The slash is there to pin its escaped form in the file.
    full.pending = QStringLiteral("Mi/lano");
    full.pendingHits = 1;
    full.redict = 1;
    full.cap = true;
    // A flag set to false differs from an unset one: it is written out, while the second rule,
    // with its optional fields unset, has just four keys.
    full.off = false;
    full.expl = 1;
    const Rule plain = rule("perche", "perché «sì»", 1, "2025-03-14T09:26:53Z");
    const QString file = freshFile();
    {
        std::lock_guard guard(LearnedCorrections::lock());
        LearnedCorrections::save({ full, plain }, file);
    }
    const QByteArray expected = "[\n"
                                "  {\n"
                                "    \"cap\" : true,\n"
                                "    \"expl\" : 1,\n"
                                "    \"from\" : \"milanno\",\n"
                                "    \"hits\" : 2,\n"
                                "    \"last\" : \"2025-03-14T09:26:53Z\",\n"
                                "    \"off\" : false,\n"
                                "    \"pending\" : \"Mi\\/lano\",\n"
                                "    \"pendingHits\" : 1,\n"
                                "    \"redict\" : 1,\n"
                                "    \"to\" : \"Milano\"\n"
                                "  },\n"
                                "  {\n"
                                "    \"from\" : \"perche\",\n"
                                "    \"hits\" : 1,\n"
                                "    \"last\" : \"2025-03-14T09:26:53Z\",\n"
                                "    \"to\" : \"perché «sì»\"\n"
                                "  }\n"
                                "]";
    EXPECT_EQ(fileBytes(file), expected);
    const auto decoded = LearnedCorrections::decode(expected);
    // Reading the same bytes back must restore both rules exactly, including which optional fields
    // are unset.
    EXPECT_EQ(decoded.rules, (std::vector<Rule> { full, plain }));
}

// There are two levels of damage. When the text is not a JSON array, the whole of it is unreadable
// and nothing is counted as skipped; when single elements are wrong, they are counted and the good
// ones around them still load.
TEST(LearnedCorrections, DecodingSkipsOnlyWhatIsMalformed)
{
    struct Case {
        const char* name;
        QByteArray data;
        size_t rules;
        bool unreadable;
        int skipped;
    };
    // A hit count of 1.5 or a text where a flag belongs costs the whole element, not just the
    // field. An unknown key is ignored, and null in an optional field counts as unset, so that row
    // loads its rule with nothing skipped.
    const Case cases[] = {
        { "empty array", "[]", 0, false, 0 },
        { "truncated", "[{\"from\":\"a\",", 0, true, 0 },
        { "object at the top", "{}", 0, true, 0 },
        { "one malformed element among good ones",
            "[{\"from\":\"a\",\"to\":\"b\",\"hits\":1,\"last\":\"x\"},{\"from\":\"c\"},"
            "{\"from\":\"d\",\"to\":\"e\",\"hits\":2,\"last\":\"y\"}]",
            2, false, 1 },
        { "fractional hits", "[{\"from\":\"a\",\"to\":\"b\",\"hits\":1.5,\"last\":\"x\"}]", 0, false, 1 },
        { "optional of the wrong type", "[{\"from\":\"a\",\"to\":\"b\",\"hits\":1,\"last\":\"x\",\"cap\":\"yes\"}]", 0,
            false, 1 },
        { "unknown keys and nulls ignored",
            "[{\"from\":\"a\",\"to\":\"b\",\"hits\":1,\"last\":\"x\",\"colour\":3,\"off\":null}]", 1, false, 0 },
        { "element that is no object", "[3, \"x\"]", 0, false, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = LearnedCorrections::decode(c.data);
        EXPECT_EQ(decoded.rules.size(), c.rules);
        EXPECT_EQ(decoded.unreadable, c.unreadable);
        EXPECT_EQ(decoded.skipped, c.skipped);
    }
}

// A save after a damaged read would otherwise destroy whatever could not be decoded. One bad
// element is enough for this: in the second case a rule is still read, yet the original bytes are
// set aside as well.
TEST(LearnedCorrections, UnreadableFileIsKeptAsideBeforeTheFirstSave)
{
    struct Case {
        const char* name;
        QByteArray content;
        size_t readRules;
    };
    const Case cases[] = {
        { "truncated file", "[{\"from\":\"a\",", 0 },
        { "one bad element", "[{\"from\":\"a\",\"to\":\"b\",\"hits\":1,\"last\":\"x\"},{\"from\":3}]", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = freshFile();
        // The bytes go to disk without passing through save, so the class first meets them when it
        // reads the path.
        ASSERT_TRUE(writeFileAtomically(file, c.content));
        std::lock_guard guard(LearnedCorrections::lock());
        // This is a copy, so adding a rule below leaves the remembered list alone until save is
        // called.
        auto rules = LearnedCorrections::cachedRules(file);
        EXPECT_EQ(rules.size(), c.readRules);
        rules.push_back(rule("milanno", "Milano", 1, "2025-03-14T09:26:53Z"));
        LearnedCorrections::save(rules, file);
        // The name of the kept copy has a varying ending, so it is looked up by pattern.
        const QStringList kept = QFileInfo(file).dir().entryList({ "learned-corrections.json.bad-*" }, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(fileBytes(QFileInfo(file).dir().filePath(kept.first())), c.content);
        EXPECT_EQ(LearnedCorrections::decode(fileBytes(file)).rules, rules);
        // Later saves write over the new file; nothing more is kept aside.
        LearnedCorrections::save(rules, file);
        EXPECT_EQ(QFileInfo(file).dir().entryList({ "learned-corrections.json.bad-*" }, QDir::Files).size(), 1);
    }
}

// A missing file is a normal start, not damage: it reads as an empty list and leaves no copy
// aside. The folder does not exist either, so the save has to create it too.
TEST(LearnedCorrections, MissingFileReadsEmptyAndTheFirstSaveCreatesIt)
{
    const QString file = freshFile();
    std::lock_guard guard(LearnedCorrections::lock());
    EXPECT_TRUE(LearnedCorrections::cachedRules(file).empty());
    LearnedCorrections::save({ rule("a", "b", 1, "x") }, file);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QFileInfo(file).dir().entryList({ "*.bad-*" }, QDir::Files).isEmpty());
}

TEST(LearnedCorrections, FailedSaveIsLoggedAndTheCacheKeepsTheRules)
{
    // An ordinary file stands where the folder should be, so nothing can be written below it,
    // whatever rights the user running the tests has.
    const QString blocker = QDir(testHome()).filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(writeFileAtomically(blocker, "x"));
    const QString file = blocker + QStringLiteral("/learned-corrections.json");
    {
        std::lock_guard guard(LearnedCorrections::lock());
        LearnedCorrections::save({ rule("a", "b", 1, "x") }, file);
    }
    // No file can exist at this path, so the one rule must come from memory: a failed save does
    // not lose what was learnt during the run.
    EXPECT_EQ(LearnedCorrections::loadRules(file).size(), 1u);
    // Lines still waiting to be written have to reach the log file before it is read, or the check
    // could miss the message.
    qv::flushLog();
    const QByteArray log = readWholeFile(qv::logFilePath()).value_or(QByteArray());
    EXPECT_TRUE(log.contains("reward: salvataggio di learned-corrections.json non riuscito")) << log.toStdString();
}

// A rule is in force when it is not switched off, has not expired and has enough hits. An unknown
// form with a lower-case replacement needs one hit; a capitalised replacement, or a pair of
// ordinary words, needs two. An explicit correction brings the capitalised case down to one, and a
// rule with nothing but re-dictations needs one more.
TEST(LearnedCorrections, ActiveTestAndThreshold)
{
    struct Case {
        const char* name;
        Rule rule;
        bool active;
    };
    Rule off = rule("milanno", "milano", 5, ago(1));
    off.off = true;
    Rule capitalised = rule("milanno", "Milano", 1, ago(1));
    Rule explicitCap = capitalised;
    explicitCap.expl = 1;
    Rule redictated = rule("milanno", "milano", 1, ago(1));
    redictated.redict = 1;
    // The first two rows share an age of 121 days: with three hits the rule has expired, with four
    // it stays. A date that cannot be parsed gives no age, so that rule does not expire.
    const Case cases[] = {
        { "three hits, 121 days", rule("milanno", "milano", 3, ago(121)), false },
        { "four hits never expire", rule("milanno", "milano", 4, ago(121)), true },
        { "unparsable last never expires", rule("milanno", "milano", 1, "yesterday"), true },
        { "switched off", off, false },
        { "no hits", rule("milanno", "milano", 0, ago(1)), false },
        { "capitalised non-word needs two", capitalised, false },
        { "explicit correction needs one", explicitCap, true },
        { "re-dictated only needs one more", redictated, false },
        { "common words need two", rule("casa", "cassa", 1, ago(1)), false },
        { "common words with two", rule("casa", "cassa", 2, ago(1)), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LearnedCorrections::isActive(c.rule, kNow, commonWords()), c.active);
    }
    Rule commonRedict = rule("casa", "cassa", 2, ago(1));
    commonRedict.redict = 2;
    // Two for ordinary words plus one because both hits are re-dictations gives three, so two hits
    // are not enough here.
    EXPECT_EQ(LearnedCorrections::threshold(commonRedict, commonWords()), 3);
    Rule capRedict = capitalised;
    capRedict.redict = 1;
    EXPECT_EQ(LearnedCorrections::threshold(capRedict, commonWords()), 3);
    // An empty form contains no unknown word, so it is treated like ordinary words and needs two
    // hits.
    EXPECT_EQ(LearnedCorrections::threshold(rule("", "x", 1, ago(1)), commonWords()), 2);
}

// Checks both which rules reach the two maps and when the work is repeated. Calls to the word test
// are counted, because a reused result and a rebuilt one would otherwise look the same.
TEST(LearnedCorrections, ActiveRulesBuildsBothMapsOncePerSignature)
{
    const QString file = freshFile();
    Rule roma = rule("romma", "Roma", 2, ago(1));
    const std::vector<Rule> rules {
        rule("milanno", "Milano", 2, ago(1)),
        rule("casa", "cassa", 2, ago(1)),
        rule("perke", "perché", 1, ago(1)),
        rule("kubernetis", "kubernetes", 1, ago(1)),
        rule("torinno", "torino", 2, ago(1)),
        roma,
        rule("qdrnt", "Qdrant", 2, ago(1)),
    };
    {
        std::lock_guard guard(LearnedCorrections::lock());
        LearnedCorrections::save(rules, file);
    }
    int calls = 0;
    LearnedCorrections::Context context;
    context.file = file;
    // A term the user entered wins over a rule that would change it: torinno has enough hits, but
    // it matches this term with case ignored and is missing from both maps.
    context.userTerms = { QStringLiteral("Torinno") };
    context.teamTerms = { QStringLiteral("Milano") };
    context.now = kNow;
    const LearnedCorrections::WordTest common = commonWords(&calls);
    const auto recognitionTargets = [] { return QStringList { QStringLiteral("Roma") }; };
    const auto activeRules = [&] { return LearnedCorrections::activeRules(context, common, recognitionTargets); };

    const auto built = activeRules();
    const QHash<QString, QString> map { { "milanno", "Milano" }, { "casa", "cassa" }, { "perke", "perché" },
        { "kubernetis", "kubernetes" }, { "romma", "Roma" }, { "qdrnt", "Qdrant" } };
    // The map holds the six remaining rules, since each has reached its threshold: perke and
    // kubernetis with one hit, the others with two.
    EXPECT_EQ(built.map, map);
    // Known targets (a dictionary key, a recognition correction) and plain lower-case words go anywhere;
    // ordinary-word forms and unknown capitalised targets stay whole-text only.
    const QHash<QString, QString> anywhere { { "milanno", "Milano" }, { "perke", "perché" }, { "romma", "Roma" } };
    // Milanno gets in because Milano is a team term, romma because Roma is a recognition target,
    // and perke because perché is a known lower-case word. Kubernetes is in lower case too, but
    // the word list does not have it, so kubernetis stays out.
    EXPECT_EQ(built.anywhere, anywhere);

    const int callsAfterBuild = calls;
    EXPECT_EQ(activeRules(), built);
    EXPECT_EQ(calls, callsAfterBuild) << "the built value is reused without spell checks";

    // Changing the terms must invalidate the stored result. The new term matches the wrong form
    // casa with case ignored, so that rule also leaves the map.
    context.userTerms.append(QStringLiteral("Casa"));
    const auto rebuilt = activeRules();
    EXPECT_FALSE(rebuilt.map.contains("casa"));
    EXPECT_GT(calls, callsAfterBuild);

    const int callsBeforeMidnight = calls;
    // Expiry depends on the date, so a result built the day before cannot be reused even when file
    // and terms are the same.
    context.now = kNow.addDays(1);
    (void)activeRules();
    EXPECT_GT(calls, callsBeforeMidnight) << "a new UTC day rebuilds";

    // Either switch alone is enough to give empty rules, although the file still holds them.
    context.historyEnabled = false;
    EXPECT_EQ(activeRules(), LearnedCorrections::Rules {});
    context.historyEnabled = true;
    context.localDataStorageEnabled = false;
    EXPECT_EQ(activeRules(), LearnedCorrections::Rules {});
}

// The recent list is stricter than the test for being in force: vecchissima has four hits and
// would not expire, and a date that cannot be parsed would not expire either, yet both are left
// out, like the expired and the switched-off rule.
TEST(LearnedCorrections, RecentRulesAndWrongForms)
{
    const QString file = freshFile();
    Rule off = rule("spento", "acceso", 5, ago(1));
    off.off = true;
    const std::vector<Rule> rules {
        rule("vecchia", "old", 3, ago(121)),
        rule("vecchissima", "older", 4, ago(121)),
        rule("ieri", "yesterday", 9, "yesterday"),
        off,
        rule("uno", "one", 1, ago(3)),
        rule("due", "two", 5, ago(2)),
        rule("tre", "three", 5, ago(1)),
        rule("quattro", "four", 2, ago(1)),
    };
    {
        std::lock_guard guard(LearnedCorrections::lock());
        LearnedCorrections::save(rules, file);
    }
    LearnedCorrections::Context context;
    context.file = file;
    context.now = kNow;
    // In force first (more hits, then the later change), then the rules not yet in force.
    EXPECT_EQ(LearnedCorrections::recentRules(context, commonWords()), (QStringList { "three", "two", "four", "one" }));
    // The wrong forms come from all stored rules, with no regard to age, date or the off flag.
    EXPECT_EQ(LearnedCorrections::wrongForms(file),
        (QSet<QString> { "vecchia", "vecchissima", "ieri", "spento", "uno", "due", "tre", "quattro" }));
    context.historyEnabled = false;
    EXPECT_TRUE(LearnedCorrections::recentRules(context, commonWords()).isEmpty());
}

TEST(LearnedCorrections, ResetDeletesTheFileUnderTheLock)
{
    const QString file = freshFile();
    {
        std::lock_guard guard(LearnedCorrections::lock());
        LearnedCorrections::save({ rule("milanno", "milano", 1, ago(1)) }, file);
    }
    bool called = false;
    LearnedCorrections::reset(file, [&] {
        called = true;
        EXPECT_FALSE(LearnedCorrections::lock().try_lock()) << "runs while the lock is held";
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(QFile::exists(file));
    LearnedCorrections::Context context;
    context.file = file;
    context.now = kNow;
    // Asking for the rules after the reset shows that the copy in memory went with the file; if it
    // had stayed, milanno would still be in force.
    EXPECT_EQ(LearnedCorrections::activeRules(context, commonWords(), {}), LearnedCorrections::Rules {});
}

// map is used when the rule's words make up the whole text, anywhere for runs inside it.
// Punctuation around the match stays, and the replacement follows the capitals of the text.
TEST(LearnedCorrections, Apply)
{
    LearnedCorrections::Rules rules;
    // The two maps give "milanno domani" different replacements, so a result shows which one was
    // used: the capital in Domani comes from anywhere.
    rules.map = { { "milanno", "Milano" }, { "casa", "cassa" }, { "roma nord", "Roma Nord" }, { "a", "ah" },
        { "strasse", "straße" }, { "milanno domani", "Milano domani" }, { "istanbul", "istanbul" } };
    rules.anywhere = { { "milanno", "Milano" }, { "milanno domani", "Milano Domani" } };
    struct Case {
        const char* name;
        const char* text;
        bool useAnywhere;
        bool wholeMatch;
        const char* expected;
    };
    // In «roma», nord the closing quote sits between the replaced words and would vanish with
    // them, leaving the opening one alone; it is put back after Nord. Without an opening quote
    // before the match it is dropped, and where one already follows it is not doubled. A single
    // capital such as A counts as a first capital, not as all capitals, so the result is Ah and
    // not AH.
    const Case cases[] = {
        { "whole text keeps punctuation", "milanno.", true, true, "Milano." },
        { "all capitals", "MILANNO!", true, true, "MILANO!" },
        { "first capital raised", "Casa.", true, true, "Cassa." },
        { "stored capital kept", "milanno", true, true, "Milano" },
        { "closing quote kept balanced", "«roma», nord", true, true, "«Roma Nord»" },
        { "closing quote already after", "«roma nord»", true, true, "«Roma Nord»" },
        { "straight quotes", "\"roma\", nord!", true, true, "\"Roma Nord\"!" },
        { "nested quote and bracket", "(«roma», nord)", true, true, "(«Roma Nord»)" },
        { "no opening in the prefix", "roma», nord", true, true, "Roma Nord" },
        { "one-letter capital", "A.", true, true, "Ah." },
        { "full upper-case mapping", "STRASSE", true, true, "STRASSE" },
        { "whole match off", "milanno.", true, false, "Milano." },
        { "whole match off, map-only rule", "Casa.", true, false, "Casa." },
        { "anywhere off", "vado a milanno, domani", false, true, "vado a milanno, domani" },
        { "inside a text", "vado a milanno, domani", true, true, "vado a Milano, domani" },
        { "longer run first", "a milanno domani", true, true, "a Milano Domani" },
        { "pure punctuation", "...", true, true, "..." },
        { "empty", "", true, true, "" },
        { "dotted capital", "İSTANBUL", true, true, "İSTANBUL" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With whole matches off, "milanno." still changes through anywhere, while "Casa." has its
        // rule in map alone and stays as it is.
        EXPECT_EQ(LearnedCorrections::apply(QString::fromUtf8(c.text), rules, c.useAnywhere, c.wholeMatch),
            QString::fromUtf8(c.expected));
    }
    // Here map is empty and anywhere has the rule, yet the text stays unchanged with both modes
    // on. Entries in anywhere therefore have to be backed by map, as they are in what activeRules
    // builds.
    EXPECT_EQ(LearnedCorrections::apply(
                  QStringLiteral("milanno"), LearnedCorrections::Rules { {}, { { "milanno", "X" } } }, true, true),
        QStringLiteral("milanno"));
}

TEST(LearnedCorrections, WordsAndKeyPhrases)
{
    const auto words = LearnedCorrections::words(QStringLiteral("  a  b  "));
    ASSERT_EQ(words.size(), 2u);
    // The three parts are the text as written, the text without outer punctuation and the key for
    // comparing, which also loses the apostrophe inside.
    EXPECT_EQ(LearnedCorrections::makeWord(QStringLiteral("l'anno,")),
        (LearnedCorrections::Word { "l'anno,", "l'anno", "lanno" }));
    EXPECT_EQ(LearnedCorrections::makeWord(QStringLiteral("(e-mail)"))->key, QStringLiteral("email"));
    EXPECT_EQ(LearnedCorrections::makeWord(QStringLiteral("2024"))->key, QStringLiteral("2024"));
    // A lone dash has no letter or digit to make a key from, so it is no word at all.
    EXPECT_FALSE(LearnedCorrections::makeWord(QStringLiteral("—")).has_value());
    EXPECT_EQ(LearnedCorrections::keyPhrase(QStringLiteral("Ciao, mondo!")), QStringLiteral("ciao mondo"));
    EXPECT_EQ(LearnedCorrections::keyPhrase(QStringLiteral("...")), QString());
    // The fraction sign survives as a number character, while commas, exclamation marks and dots
    // disappear from a key phrase.
    EXPECT_EQ(LearnedCorrections::keyPhrase(QStringLiteral("Perché ½")), QStringLiteral("perché ½"));
    EXPECT_FALSE(LearnedCorrections::hasUnknownWord(QString(), commonWords()));
    EXPECT_TRUE(LearnedCorrections::hasUnknownWord(QStringLiteral("casa milanno"), commonWords()));
    // A date without a time is refused. One with an offset is read as a moment in time: 10:26:53
    // at one hour ahead equals 09:26:53 UTC.
    EXPECT_FALSE(LearnedCorrections::parseInternetDate(QStringLiteral("2025-03-14")).has_value());
    EXPECT_EQ(LearnedCorrections::parseInternetDate(QStringLiteral("2025-03-14T10:26:53+01:00")),
        QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC));
}

TEST(LearnedCorrections, TheListStaysWithinTwoHundredRules)
{
    std::vector<Rule> rules;
    // The dates run from 300 days ago for the first rule to 101 for the last. Rule 7 alone has one
    // hit, so it is the weakest without being the oldest.
    for (int i = 0; i < 200; ++i)
        rules.push_back(rule(QStringLiteral("forma%1").arg(i), QStringLiteral("x"), i == 7 ? 1 : 2, ago(300 - i)));
    // The newcomer and forma7 both have one hit, and the older of the two goes; rules with two
    // hits are not touched, even those with earlier dates.
    LearnedCorrections::appendWithinLimit(rules, rule("nuova", "y", 1, ago(0)));
    ASSERT_EQ(rules.size(), 200u);
    // The one single-confirmation old rule goes; the new rule (one hit, newest) stays.
    EXPECT_TRUE(std::none_of(rules.begin(), rules.end(), [](const Rule& r) { return r.from == "forma7"; }));
    EXPECT_TRUE(std::any_of(rules.begin(), rules.end(), [](const Rule& r) { return r.from == "nuova"; }));

    std::vector<Rule> confirmed;
    for (int i = 0; i < 200; ++i)
        confirmed.push_back(rule(QStringLiteral("forma%1").arg(i), QStringLiteral("x"), 2, ago(300 - i)));
    // Being the newest does not help here: hits weigh more than age, and one hit loses against
    // two.
    LearnedCorrections::appendWithinLimit(confirmed, rule("nuova", "y", 1, ago(0)));
    ASSERT_EQ(confirmed.size(), 200u);
    EXPECT_TRUE(std::none_of(confirmed.begin(), confirmed.end(), [](const Rule& r) { return r.from == "nuova"; }))
        << "with every stored rule confirmed twice the new rule is the one dropped";

    std::vector<Rule> small { rule("a", "b", 1, ago(1)) };
    // The added rule is older than the one in the list but still goes to the end, so no sorting by
    // date takes place while there is room.
    LearnedCorrections::appendWithinLimit(small, rule("c", "d", 1, ago(2)));
    EXPECT_EQ(small.size(), 2u);
    EXPECT_EQ(small.back().from, QStringLiteral("c")) << "below the limit the order of learning is kept";
}
