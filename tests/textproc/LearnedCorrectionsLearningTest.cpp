/*
 * Drives the learning of correction rules from pairs of texts, before and after a change, up to
 * the point where a rule takes effect, is contested, is switched off or is crowded out. Learner
 * sends texts through learn into a file of its own and reads the stored rules back, while the
 * Consolidation fixture seeds the file directly and then weighs the rules against dictations that
 * were kept as they were. The clock and the list of known words are fixed, so thresholds and
 * expiry come out the same on any day. Where a test calls save itself, it holds the shared lock
 * for that call.
 */
#include "textproc/LearnedCorrections.h"

#include "TestPrinters.h"
#include "history/TranscriptionRecord.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"
#include "support/WordListLearnContext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QUuid>

namespace {

using Rule = LearnedCorrections::Rule;
using Pair = LearnedCorrections::CorrectionPair;
using Source = LearnedCorrections::Source;

const QDateTime kNow = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// The lookup is exact and in lower case. What is absent matters as much as what is present:
// milanno, perche and franzisco count as unknown forms, while casa and cassa are both ordinary
// words, and a rule between ordinary words needs more sightings.
bool isCommon(const QString& w)
{
    static const QSet<QString> words { "ho", "visto", "casa", "cassa", "milano", "a", "vado", "domani", "il", "parla",
        "parlava", "buongiorno", "buonasera", "tutti", "voi", "qui", "usa", "una", "comprato", "perché", "ciao" };
    return words.contains(w);
}

// A random folder name gives each caller a path no other test has used, so neither a file nor
// rules remembered for a path can leak between tests. The folder is not created here; the first
// save has to do that.
QString freshFile()
{
    return QDir(testHome())
        .filePath(QStringLiteral("learn-%1/learned-corrections.json")
                      .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Learning over a fresh file, with a recorded automatic dictionary.
struct Learner {
    QString file = freshFile();
    QStringList autoTerms;
    // The second argument stands in for removal from the automatic dictionary and reports whether
    // anything was removed. It captures this, so a Learner has to stay where it was built: in a
    // copy, the callback would still edit the first object's autoTerms.
    WordListLearnContext context { isCommon, [this](const QString& phrase) {
                                      const qsizetype before = autoTerms.size();
                                      // Terms are compared by key phrase, not by spelling, so the
                                      // stored term Milanno is removed when the phrase is milanno.
                                      autoTerms.removeIf(
                                          [&](const QString& t) { return LearnedCorrections::keyPhrase(t) == phrase; });
                                      return autoTerms.size() != before;
                                  } };
    std::optional<Rule> learn(
        const QString& oldText, const QString& newText, Source source = Source::edit, const QDateTime& now = kNow)
    {
        return LearnedCorrections::learn(oldText, newText, file, source, now, context);
    }
    std::vector<Rule> rules() { return LearnedCorrections::loadRules(file); }
};

// The changed run is found by comparing words without case or punctuation. In "san franzisco"
// against "San Francisco" the first word counts as unchanged, so the pair is just franzisco and
// Francisco; with "sam" both words differ and both enter the pair.
TEST(LearnedCorrectionsLearning, ExtractsOnlyAShortRunThatLooksMisheard)
{
    const struct {
        const char* name;
        const char* oldText;
        const char* newText;
        // An empty value means nothing may be learnt from the row. For example, lanno and l'anno
        // share the key lanno, so that row holds no changed word, and the four-word row keeps no
        // word in common at all.
        std::optional<Pair> expected;
    } rows[] = {
        { "one word", "ho visto milanno", "ho visto Milano", Pair { "milanno", "Milano" } },
        { "punctuation kept off the pair", "vado a milanno.", "vado a «Milano».", Pair { "milanno", "Milano" } },
        { "case only", "casa", "Casa", std::nullopt },
        { "punctuation only", "milano", "milano.", std::nullopt },
        { "digits", "il 2024", "il 2025", std::nullopt },
        { "cut short", "parla", "parlava", std::nullopt },
        { "distance at the limit", "buongiorno a tutti voi qui", "buonasera a tutti voi qui", std::nullopt },
        { "four words changed", "uno due tre quattro", "cinque sei sette otto", std::nullopt },
        { "too little context", "alfa beta gamma delta", "alfa zeta eta teta", std::nullopt },
        { "code identifiers", "usa getUserName", "usa getUserLabel", std::nullopt },
        { "apostrophe in the wrong words", "ho visto dell'anno", "ho visto dellanni", std::nullopt },
        { "a file name as the correction", "apri readne", "apri read.me", std::nullopt },
        { "a symbol inside the correction", "vado a milanno", "vado a mil@no", std::nullopt },
        { "empty side", "", "ciao", std::nullopt },
        { "one word of a name", "vado a san franzisco", "vado a San Francisco", Pair { "franzisco", "Francisco" } },
        { "two words", "vado a sam franzisco", "vado a San Francisco", Pair { "sam franzisco", "San Francisco" } },
        { "an apostrophe in the correction", "ho visto lanno", "ho visto l'anno", std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LearnedCorrections::extractPair(QString::fromUtf8(row.oldText), QString::fromUtf8(row.newText)),
            row.expected);
    }
}

// The second argument is a key phrase in lower case, and only the words that match it are looked
// at: the capital of "Vado" does not count for milanno. One capitalised word inside a longer match
// is enough, and an empty phrase never matches.
TEST(LearnedCorrectionsLearning, CapitalisedOccurrenceLooksAtTheMatchingWords)
{
    EXPECT_TRUE(LearnedCorrections::occursCapitalized(QStringLiteral("vado a Milanno"), QStringLiteral("milanno")));
    EXPECT_FALSE(LearnedCorrections::occursCapitalized(QStringLiteral("Vado a milanno"), QStringLiteral("milanno")));
    EXPECT_TRUE(
        LearnedCorrections::occursCapitalized(QStringLiteral("a san Franzisco"), QStringLiteral("san franzisco")));
    EXPECT_FALSE(LearnedCorrections::occursCapitalized(QStringLiteral("a"), QStringLiteral("")));
}

// Milano has a capital and milanno is no known word, which sets the threshold at two. The first
// sighting stores the rule with one hit, not yet in force; the second raises the same rule to two.
TEST(LearnedCorrectionsLearning, ACapitalisedNonWordComesIntoForceAtItsSecondSighting)
{
    Learner learner;
    // The mark is set before the calls to learn, so that the lines they log fall after it and can
    // be counted.
    const LogMark mark;
    const auto first = learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->hits, 1);
    EXPECT_EQ(first->cap, true);
    EXPECT_FALSE(LearnedCorrections::isActive(*first, kNow, isCommon));
    const auto second = learner.learn(QStringLiteral("vado a milanno"), QStringLiteral("vado a Milano"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->hits, 2);
    EXPECT_TRUE(LearnedCorrections::isActive(*second, kNow, isCommon));
    EXPECT_EQ(mark.linesWith(QStringLiteral("reward: correzione imparata «milanno»→«Milano» (1/2)")).size(), 1);
    EXPECT_EQ(mark.linesWith(QStringLiteral("reward: correzione imparata «milanno»→«Milano» (2/2, attiva)")).size(), 1);
    // One stored rule, equal to the one returned, shows that the second sighting updated the entry
    // in place and did not add another.
    EXPECT_EQ(learner.rules(), std::vector<Rule> { *second });
}

// The confirmation line shows the rule's own threshold, not a fixed 2.
TEST(LearnedCorrectionsLearning, TheLogLineShowsTheRealThreshold)
{
    Learner learner;
    const LogMark mark;
    // An unknown form corrected to a lower-case word needs one sighting, hence 1/1 and in force at
    // once.
    learner.learn(QStringLiteral("ho visto perche"), QStringLiteral("ho visto perché"));
    EXPECT_EQ(mark.linesWith(QStringLiteral("«perche»→«perché» (1/1, attiva)")).size(), 1)
        << mark.since().toStdString();
    // One of the two hits now comes from a re-dictation. The threshold stays at one, because the
    // extra sighting is asked for only when all the hits are re-dictations.
    learner.learn(QStringLiteral("ho visto perche"), QStringLiteral("ho visto perché"), Source::redictation);
    EXPECT_EQ(mark.linesWith(QStringLiteral("«perche»→«perché» (2/1, attiva, da ridettatura)")).size(), 1);
    Learner redictated;
    // Both words are ordinary, which asks for two hits, and the single hit is a re-dictation,
    // which adds one: 1/3, without the mark for a rule in force.
    redictated.learn(QStringLiteral("vado a casa"), QStringLiteral("vado a cassa"), Source::redictation);
    EXPECT_EQ(mark.linesWith(QStringLiteral("«casa»→«cassa» (1/3, da ridettatura)")).size(), 1);
}

TEST(LearnedCorrectionsLearning, ChangingALearnedReplacementBackSwitchesItOff)
{
    Learner learner;
    learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano"));
    learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano"));
    const LogMark mark;
    // The correction runs against the stored rule, from its replacement back to its wrong form. It
    // is taken as a withdrawal: learn returns nothing and no rule from milano to milanno appears.
    EXPECT_EQ(learner.learn(QStringLiteral("ho visto Milano"), QStringLiteral("ho visto milanno")), std::nullopt);
    ASSERT_EQ(learner.rules().size(), 1u);
    const Rule off = learner.rules().front();
    EXPECT_EQ(off.off, true);
    // The count drops from two to one, just under the threshold of two, so a single new sighting
    // is enough to bring the rule back.
    EXPECT_EQ(off.hits, 1);
    EXPECT_EQ(mark.linesWith(QStringLiteral("reward: ripensamento, regola «milanno»→«Milano» spenta")).size(), 1);
    const auto back = learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano"));
    ASSERT_TRUE(back);
    // Learning the pair again clears the flag altogether instead of setting it to false, and the
    // hit raises the count to two.
    EXPECT_EQ(back->off, std::nullopt);
    EXPECT_TRUE(LearnedCorrections::isActive(*back, kNow, isCommon));
}

// A rule in force is not overwritten by one differing correction. The competitor waits in pending
// beside it, and learn returns the rule with its old replacement and one pending hit.
TEST(LearnedCorrectionsLearning, ACompetitorSeenTwiceTakesOverARuleInForce)
{
    Learner learner;
    learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano"));
    learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano"), Source::redictation);
    const auto contested = learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milani"));
    ASSERT_TRUE(contested);
    EXPECT_EQ(contested->to, QStringLiteral("Milano"));
    EXPECT_EQ(contested->pending, QStringLiteral("Milani"));
    EXPECT_EQ(contested->pendingHits, 1);
    const auto taken = learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milani"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->to, QStringLiteral("Milani"));
    // The two hits are the competitor's own sightings. The counts of the old replacement,
    // including its re-dictation, are not carried over, since they confirmed another word.
    EXPECT_EQ(taken->hits, 2);
    EXPECT_EQ(taken->redict, std::nullopt);
    EXPECT_EQ(taken->pending, std::nullopt);
    // Milan is just the beginning of milanno. Nothing is returned, whereas a competitor that is
    // accepted gives back the contested rule, as Milani did above.
    EXPECT_EQ(learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milan")), std::nullopt);
}

// With one hit of the two it needs, the Milano rule is not in force, so there is nothing to
// defend: the new replacement takes its place at once, without a pending stage, and the count
// starts again at one.
TEST(LearnedCorrectionsLearning, ARuleNotInForceIsReplacedByAnotherCorrection)
{
    Learner learner;
    learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano"));
    const auto replaced = learner.learn(
        QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milani"), Source::explicitCorrection);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->to, QStringLiteral("Milani"));
    EXPECT_EQ(replaced->hits, 1);
    EXPECT_EQ(replaced->expl, 1);
}

// Casa and cassa are both known words, so the change may be one of meaning and not a mishearing.
// Inside a longer sentence the explicit correction stores nothing; when the word is the whole
// dictation it is learnt, with punctuation and case ignored.
TEST(LearnedCorrectionsLearning, AnExplicitCorrectionOfOrdinaryWordsNeedsTheWholeDictation)
{
    Learner learner;
    EXPECT_EQ(learner.learn(QStringLiteral("Ho comprato una casa"), QStringLiteral("Ho comprato una cassa"),
                  Source::explicitCorrection),
        std::nullopt);
    EXPECT_TRUE(learner.rules().empty());
    const auto learnt = learner.learn(QStringLiteral("Casa."), QStringLiteral("Cassa."), Source::explicitCorrection);
    ASSERT_TRUE(learnt);
    EXPECT_EQ(learnt->expl, 1);
}

// The dictionary is touched at the moment the rule reaches its threshold, not when it is first
// stored: both terms survive the first sighting, and the second removes Milanno and leaves
// Kubernetes.
TEST(LearnedCorrectionsLearning, ARuleComingIntoForceLeavesTheAutomaticDictionary)
{
    Learner learner;
    learner.autoTerms = { QStringLiteral("Milanno"), QStringLiteral("Kubernetes") };
    learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano"));
    EXPECT_EQ(learner.autoTerms.size(), 2) << "not in force yet";
    const LogMark mark;
    learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano"));
    EXPECT_EQ(learner.autoTerms, QStringList { QStringLiteral("Kubernetes") });
    EXPECT_EQ(
        mark.linesWith(QStringLiteral("reward: tolta dal dizionario auto la forma corretta a mano «milanno»")).size(),
        1);
}

// Builds a rule with two hits and a wrong form unique to i, made of letters alone. The digits are
// written in base 26, lowest first: 0 gives formaa, 1 gives formab and 26 gives formaab. The
// isEmpty test makes the loop run once for 0.
Rule confirmed(int i, const QDateTime& last)
{
    QString letters;
    for (int n = i; n > 0 || letters.isEmpty(); n /= 26)
        letters += QChar(u'a' + n % 26);
    Rule r;
    r.from = QStringLiteral("forma") + letters;
    r.to = QStringLiteral("Forma");
    r.hits = 2;
    r.last = LearnedCorrections::formatInternetDate(last);
    return r;
}

// A new rule that does not fit under the limit was not learnt: it is neither returned nor logged as learnt.
TEST(LearnedCorrectionsLearning, ARuleCutByTheLimitIsNotReportedAsLearnt)
{
    Learner learner;
    std::vector<Rule> full;
    // The list is filled exactly to the limit with rules of two hits, so a newcomer with one hit
    // is the weakest entry and is the one cut.
    for (int i = 0; i < int(LearnedCorrections::kRuleLimit); ++i)
        full.push_back(confirmed(i, kNow));
    {
        // The inner scope releases the lock before learn is called below.
        std::lock_guard guard(LearnedCorrections::lock());
        LearnedCorrections::save(full, learner.file);
    }
    const LogMark mark;
    EXPECT_EQ(learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano")), std::nullopt);
    EXPECT_TRUE(mark.linesWith(QStringLiteral("correzione imparata")).isEmpty()) << mark.since().toStdString();
    EXPECT_EQ(mark.linesWith(QStringLiteral("«milanno»→«Milano» non tenuta")).size(), 1);
    EXPECT_EQ(learner.rules().size(), LearnedCorrections::kRuleLimit);

    // With an older single-hit rule in the list, that one gives way and the new one is learnt.
    full.back().hits = 1;
    {
        std::lock_guard guard(LearnedCorrections::lock());
        LearnedCorrections::save(full, learner.file);
    }
    // The last stored rule and the new one now both have one hit and the same date, and the stored
    // one leaves. The size stays at the limit.
    EXPECT_TRUE(learner.learn(QStringLiteral("ho visto milanno"), QStringLiteral("ho visto Milano")));
    const auto rules = learner.rules();
    EXPECT_EQ(rules.size(), LearnedCorrections::kRuleLimit);
    EXPECT_TRUE(std::none_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.from == full.back().from; }));
}

// The id is replaced by a readable one so that the set of kept ids passed to consolidate can name
// the record.
TranscriptionRecord record(const QString& id, const QString& text)
{
    TranscriptionRecord r = TranscriptionRecord::make(kNow, text, text);
    r.id = id;
    return r;
}

// The test framework builds a new fixture object for each test, so each one starts with its own
// path and no file there.
struct Consolidation : ::testing::Test {
    QString file = freshFile();
    void store(std::vector<Rule> rules)
    {
        std::lock_guard guard(LearnedCorrections::lock());
        LearnedCorrections::save(rules, file);
    }
    // The hits passed in decide whether the rule really is in force: with one hit, a replacement
    // such as Milano stays below its threshold.
    Rule inForce(const QString& from, const QString& to, qint64 hits)
    {
        Rule r;
        r.from = from;
        r.to = to;
        r.hits = hits;
        r.last = LearnedCorrections::formatInternetDate(kNow);
        return r;
    }
    QStringList run(const std::vector<TranscriptionRecord>& records, const QSet<QString>& kept)
    {
        return LearnedCorrections::consolidate(records, kept, file, kNow, isCommon);
    }
};

// A rule falls when its wrong form was kept strictly more often than it was confirmed: two
// sightings against two hits change nothing, three do. Case and punctuation are ignored, so "Da
// Milanno a Roma" counts, but a longer word such as milannoso does not.
TEST_F(Consolidation, SwitchesOffARuleWhoseWrongFormWasKeptMoreOftenThanConfirmed)
{
    store({ inForce("milanno", "Milano", 2) });
    const std::vector<TranscriptionRecord> records { record("1", "Il milanno, dico."), record("2", "milanno"),
        record("3", "Da Milanno a Roma"), record("4", "milannoso") };
    const LogMark mark;
    EXPECT_EQ(run(records, { "1", "2" }), QStringList {});
    EXPECT_EQ(run(records, { "1", "2", "4" }), QStringList {}) << "milannoso is another word";
    EXPECT_EQ(run(records, { "1", "2", "3" }), QStringList { "milanno" });
    EXPECT_EQ(mark.linesWith(QStringLiteral("reward: consolidamento, «milanno» tenuta intatta 3 volte → regola spenta"))
                  .size(),
        1);
    const Rule off = LearnedCorrections::loadRules(file).front();
    EXPECT_EQ(off.off, true);
    EXPECT_EQ(off.hits, 1);
    EXPECT_EQ(run(records, { "1", "2", "3" }), QStringList {}) << "a rule switched off is not counted again";
}

// Casa is an ordinary word, so meeting it inside a sentence says nothing about the rule. Records
// 2, 3 and 5 are the word alone; the first two only equal the two hits, and the fifth record tips
// the balance.
TEST_F(Consolidation, ACommonFormCountsOnlyWhenItWasTheWholeDictation)
{
    store({ inForce("casa", "cassa", 2) });
    const std::vector<TranscriptionRecord> records { record("1", "Ho comprato una casa"), record("2", "Casa."),
        record("3", "casa!"), record("4", "una casa"), record("5", "CASA") };
    EXPECT_EQ(run(records, { "1", "2", "3", "4" }), QStringList {}) << "two whole-dictation sightings, two hits";
    EXPECT_EQ(run(records, { "1", "2", "3", "4", "5" }), QStringList { "casa" });
}

TEST_F(Consolidation, RulesNotInForceAndRedictationCountsAreHandled)
{
    Rule below = inForce("milanno", "Milano", 1); // threshold 2
    // A single hit would be enough for this lower-case, unknown form, so its age of 200 days is
    // what keeps it out of force.
    Rule expired = inForce("zurigho", "zurigo", 1);
    expired.last = LearnedCorrections::formatInternetDate(kNow.addDays(-200));
    // Three hits, all re-dictations, meet a threshold of two plus one, so this rule is in force.
    // Four kept sightings then outnumber its three hits.
    Rule redictated = inForce("tonino", "Torino", 3);
    redictated.redict = 3;
    redictated.cap = true;
    store({ below, expired, redictated });
    std::vector<TranscriptionRecord> records;
    QSet<QString> kept;
    for (int i = 0; i < 4; ++i) {
        records.push_back(record(QString::number(i), QStringLiteral("milanno zurigho tonino")));
        kept.insert(QString::number(i));
    }
    EXPECT_EQ(run(records, kept), QStringList { "tonino" });
    const auto rules = LearnedCorrections::loadRules(file);
    // The two rules that were not in force come back unchanged and in their old places, although
    // their forms were seen four times against one hit.
    EXPECT_EQ(rules[0], below);
    EXPECT_EQ(rules[1], expired);
    EXPECT_EQ(rules[2].redict, std::nullopt);
    EXPECT_EQ(rules[2].hits, 1) << "threshold 2 without the re-dictations, less one";
}

// The kept id matches no record and nothing was stored beforehand, so a file at this path could
// only come from a needless write by consolidate.
TEST_F(Consolidation, NoKeptDictationLeavesTheFileUntouched)
{
    EXPECT_EQ(run({ record("1", "milanno") }, { "other" }), QStringList {});
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
