/*
 * Keeps lists of word replacements as JSON files and applies them to text. cachedRules decodes a
 * file into one process-wide cache, activeRules filters those rules into lookup maps, apply uses
 * the maps on a text, and save writes a changed list back. Rules whose write fails stay in memory
 * and are retried later, and while they wait they count as the file's content. All this state sits
 * behind one non-recursive mutex: cachedRules, save and keepUnsaved run with it held, while
 * loadRules, wrongForms, reset, activeRules and recentRules take it themselves and must not be
 * called under it.
 */
#include "textproc/LearnedCorrections.h"

#include "platform/AtomicFile.h"
#include "platform/JsonWriter.h"
#include "platform/FileOpening.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UnsavedFallback.h"
#include "platform/UnsavedWrites.h"
#include "textproc/TextCorrector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>

namespace {

// Only one file's rules are cached at a time: path, rules, built, signature and
// keepAsideBeforeSave describe that file. The containers keyed by file outlive a switch to another
// path, so refused rules are not lost when the account changes.
struct Cache {
    std::optional<QString> path;
    std::vector<LearnedCorrections::Rule> rules;
    // Valid only together with signature, and reset wherever rules is replaced, so a stale map is
    // not served after a save.
    std::optional<LearnedCorrections::Rules> built;
    QString signature;
    // The cached file could not be read whole; it is kept aside before the first save replaces it.
    bool keepAsideBeforeSave = false;
    // Filled on first need and then kept for the whole process, whatever the file; unset means not
    // asked yet, which differs from an empty set.
    std::optional<QSet<QString>> knownTargetKeys;
    // Rules the disk refused, per file: they are the file's rules until a write lands.
    std::map<QString, std::vector<LearnedCorrections::Rule>> unsaved;
    // The rules as each file holds them (as last read or written): what refused rules are measured against.
    std::map<QString, std::vector<LearnedCorrections::Rule>> onDisk;
    // Files whose rules an earlier run kept aside were merged into the cache: their journal goes once written.
    QSet<QString> absorbed;
    // Files that exist but cannot be read (their owner or mode): never set aside nor written over.
    std::map<QString, FileError> closed;
};

// The file opened for reading, or why it cannot be.
std::optional<FileError> whyClosed(const QString& file)
{
    // An absent file is not closed: it simply stands for an empty list and may be created.
    if (!QFileInfo::exists(file))
        return std::nullopt;
    // Cleared first so that the code returned below cannot be left over from an earlier call.
    errno = 0;
    QString why;
    if (openFileForReading(file, &why))
        return std::nullopt;
    return FileError { why, errno };
}

// The rules as items, one per wrong form, each as its own JSON.
UnsavedItems itemsOf(const std::vector<LearnedCorrections::Rule>& rules)
{
    // Each rule is encoded as an array of one element, so a merge can compare and replace single
    // rules and decode can read each item back.
    UnsavedItems items;
    for (const LearnedCorrections::Rule& rule : rules)
        items.emplace_back(rule.from, LearnedCorrections::encode({ rule }));
    return items;
}

// The inverse of itemsOf, in item order. An item that decode rejects adds no rule and does not
// stop the others.
std::vector<LearnedCorrections::Rule> rulesOf(const UnsavedItems& items)
{
    std::vector<LearnedCorrections::Rule> rules;
    for (const auto& [from, json] : items) {
        const auto decoded = LearnedCorrections::decode(json).rules;
        rules.insert(rules.end(), decoded.begin(), decoded.end());
    }
    return rules;
}

Cache& cache()
{
    // Built on first use. Callers hold lock() for as long as they use the reference.
    static Cache c;
    return c;
}

QString fileName(const QString& file)
{
    return QFileInfo(file).fileName();
}

QString unsavedKey(const QString& file)
{
    // failed, saved and abandon must all receive this same key, or a write that succeeded would
    // still be listed as refused.
    return QStringLiteral("learned-corrections:") + file;
}

// JSON numbers arrive as doubles, which hold every whole number exactly only up to 2^53, the bound
// used here. So 3 passes, while 2.5, 1e16 and the string "3" give none.
std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d != std::trunc(d) || std::abs(d) > 9.007199254740992e15)
        return std::nullopt;
    return qint64(d);
}

} // namespace

bool LearnedCorrections::startsWithUppercaseLetter(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Takes the first whole grapheme, not the first UTF-16 unit, so a letter with combining marks
    // or outside the basic plane is judged complete.
    const QString first = text.left(Text::utf16OffsetOfGrapheme(text, 1));
    return Text::isLetter(first) && Text::isUppercase(first);
}

bool LearnedCorrections::capitalized(const Rule& rule)
{
    return rule.cap.value_or(startsWithUppercaseLetter(rule.to));
}

// A piece whose core normalizes to nothing is no word, so every Word made here has a non-empty
// key. extractPair relies on this when it divides by a key's length.
std::optional<LearnedCorrections::Word> LearnedCorrections::makeWord(const QString& piece)
{
    const QString core = TextCorrector::splitPunctuation(piece).core;
    const QString key = wordKey(core);
    if (key.isEmpty())
        return std::nullopt;
    return Word { piece, core, key };
}

std::vector<LearnedCorrections::Word> LearnedCorrections::words(const QString& text)
{
    std::vector<Word> out;
    for (const QString& piece : Text::splitOnWhitespace(text))
        if (auto word = makeWord(piece))
            out.push_back(std::move(*word));
    return out;
}

QString LearnedCorrections::wordKey(const QString& text)
{
    return TextCorrector::normalizedKey(text);
}

// Joins the word keys with single spaces, so texts that differ only in spacing, or in pieces
// without a key, give the same phrase. Rules are stored, looked up and compared in this form; a
// text without words gives an empty string.
QString LearnedCorrections::keyPhrase(const QString& text)
{
    QStringList keys;
    for (const Word& w : words(text))
        keys.append(w.key);
    return keys.join(QLatin1Char(' '));
}

// One uncommon word is enough. Without a test every word counts as unknown; an empty phrase has
// none.
bool LearnedCorrections::hasUnknownWord(const QString& phrase, const WordTest& isCommonWord)
{
    for (const QString& piece : phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!isCommonWord || !isCommonWord(piece))
            return true;
    return false;
}

// How many hits a rule needs before it applies. An uncommon wrong form needs 1, or 2 if the rule
// is capitalized and was never corrected explicitly; a form made only of common words needs 2. One
// more is asked when re-dictation accounts for all the hits. For example, an uncommon form with
// hits 1 and redict 1, lower-case target, needs 2 and so is not active yet.
int LearnedCorrections::threshold(const Rule& rule, const WordTest& isCommonWord)
{
    const bool redictOnly = rule.redict && rule.hits >= 1 && *rule.redict >= rule.hits;
    const bool neverExplicit = !rule.expl || *rule.expl < 1;
    if (hasUnknownWord(rule.from, isCommonWord)) {
        if (neverExplicit && capitalized(rule))
            return redictOnly ? 3 : 2;
        return redictOnly ? 2 : 1;
    }
    return redictOnly ? 3 : 2;
}

// Unset optional fields are left out, not written as null or zero, so decode gives back equal
// rules. List order is kept.
QByteArray LearnedCorrections::encode(const std::vector<Rule>& rules)
{
    QJsonArray array;
    for (const Rule& r : rules) {
        QJsonObject o;
        o.insert(QStringLiteral("from"), r.from);
        o.insert(QStringLiteral("to"), r.to);
        o.insert(QStringLiteral("hits"), double(r.hits));
        o.insert(QStringLiteral("last"), r.last);
        if (r.pending)
            o.insert(QStringLiteral("pending"), *r.pending);
        if (r.pendingHits)
            o.insert(QStringLiteral("pendingHits"), double(*r.pendingHits));
        if (r.redict)
            o.insert(QStringLiteral("redict"), double(*r.redict));
        if (r.cap)
            o.insert(QStringLiteral("cap"), *r.cap);
        if (r.off)
            o.insert(QStringLiteral("off"), *r.off);
        if (r.expl)
            o.insert(QStringLiteral("expl"), double(*r.expl));
        array.append(o);
    }
    return writeJson(array);
}

// Two degrees of damage: data that is no JSON array gives no rules and sets unreadable, while one
// bad element is only counted in skipped and the rest are kept. cachedRules has the file set aside
// before the next save in both cases.
LearnedCorrections::Decoded LearnedCorrections::decode(const QByteArray& data)
{
    Decoded out;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        out.unreadable = true;
        return out;
    }
    for (const QJsonValue& element : document.array()) {
        const QJsonObject o = element.toObject();
        const QJsonValue from = o.value(QStringLiteral("from"));
        const QJsonValue to = o.value(QStringLiteral("to"));
        const auto hits = integerOf(o.value(QStringLiteral("hits")));
        const QJsonValue last = o.value(QStringLiteral("last"));
        if (!element.isObject() || !from.isString() || !to.isString() || !hits || !last.isString()) {
            ++out.skipped;
            continue;
        }
        // Positional values in the order of Rule's members: a member added or moved in the struct
        // must be matched here.
        Rule rule { from.toString(), to.toString(), *hits, last.toString(), {}, {}, {}, {}, {}, {} };
        bool valid = true;
        // A missing key and an explicit null both leave the field unset. A present value of the
        // wrong kind, such as "redict": 1.5, rejects the whole rule instead of dropping the field.
        const auto optionalInteger = [&](const char* key, std::optional<qint64>& field) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (v.isUndefined() || v.isNull())
                return;
            field = integerOf(v);
            valid = valid && field.has_value();
        };
        const auto optionalBool = [&](const char* key, std::optional<bool>& field) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (v.isUndefined() || v.isNull())
                return;
            if (v.isBool())
                field = v.toBool();
            else
                valid = false;
        };
        const QJsonValue pending = o.value(QStringLiteral("pending"));
        if (pending.isString())
            rule.pending = pending.toString();
        else if (!pending.isUndefined() && !pending.isNull())
            valid = false;
        optionalInteger("pendingHits", rule.pendingHits);
        optionalInteger("redict", rule.redict);
        optionalBool("cap", rule.cap);
        optionalBool("off", rule.off);
        optionalInteger("expl", rule.expl);
        if (!valid) {
            ++out.skipped;
            continue;
        }
        out.rules.push_back(std::move(rule));
    }
    return out;
}

std::optional<QDateTime> LearnedCorrections::parseInternetDate(const QString& text)
{
    // The shape is checked first because Qt also accepts ISO text without a zone and reads it as
    // local time, which would shift the expiry. Ranges are left to Qt: month 13 fits the shape and
    // fails isValid below.
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    // The shape admits lower-case t and z; upper-casing gives the parser the usual letters.
    QDateTime date = QDateTime::fromString(text.toUpper(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QString LearnedCorrections::formatInternetDate(const QDateTime& date)
{
    // Fixed width, whole seconds and UTC make these strings sort by time as plain text;
    // ranksBefore and appendWithinLimit compare them that way.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::mutex& LearnedCorrections::lock()
{
    static std::mutex m;
    return m;
}

// While the same file stays cached the disk is not read again, so changes made to it by other
// means go unseen. A miss reads and decodes the file, then merges in rules that an earlier run
// kept aside. The result is a copy, which callers edit and hand to save.
std::vector<LearnedCorrections::Rule> LearnedCorrections::cachedRules(const QString& file)
{
    Cache& c = cache();
    if (c.path && *c.path == file)
        return c.rules;
    Decoded decoded;
    // For a closed file decoded stays empty, and the entry in closed is what makes save hold back
    // instead of writing that empty list plus new rules over it.
    if (const auto closed = whyClosed(file)) {
        cache().closed[file] = *closed;
        qv::log(QStringLiteral("reward: %1 non leggibile (%2), lo lascio com'è").arg(fileName(file), closed->text));
        UnsavedWrites::shared().unreadable(QStringLiteral("learned-corrections"), file, *closed);
    } else if (QFile::exists(file)) {
        cache().closed.erase(file);
        QString error;
        if (const auto data = readWholeFile(file, &error)) {
            decoded = decode(*data);
        } else {
            decoded.unreadable = true;
        }
        if (decoded.unreadable)
            qv::log(
                QStringLiteral("reward: %1 illeggibile, si riparte da vuoto (copia conservata al primo salvataggio)")
                    .arg(fileName(file)));
        else if (decoded.skipped > 0)
            qv::log(
                QStringLiteral("reward: %1: %2 regole non valide ignorate").arg(fileName(file)).arg(decoded.skipped));
    }
    c.path = file;
    const auto unsaved = c.unsaved.find(file);
    // Refused rules are newer than what the disk holds, so they win over the decoded ones.
    c.rules = unsaved != c.unsaved.end() ? unsaved->second : decoded.rules;
    c.built.reset();
    // A skipped element would vanish at the next save just as an unreadable file would, so either
    // one asks for a copy first.
    c.keepAsideBeforeSave = decoded.unreadable || decoded.skipped > 0;
    // The merge needs a list that could be decoded and no refused rules in memory, since those
    // already stand for the file.
    if (unsaved == c.unsaved.end() && !decoded.unreadable) {
        c.onDisk[file] = decoded.rules;
        // Rules an earlier run could not write are merged into what the file holds now, never written over it.
        if (const UnsavedChanges kept = UnsavedFallback::take(file); !kept.empty()) {
            UnsavedItems items = itemsOf(c.rules);
            const UnsavedMerge::Result merged = UnsavedMerge::apply(items, kept);
            qv::log(QStringLiteral("reward: %1 regole tenute da parte riprese in %2 (%3 già più recenti)")
                        .arg(merged.landed)
                        .arg(fileName(file))
                        .arg(merged.newerInFile));
            // Marked before saving: save drops the kept changes only for files in this set, and
            // only after its write succeeded.
            c.absorbed.insert(file);
            // Nothing landed, so the file needs no write and the kept changes can be dropped at
            // once.
            if (merged.landed == 0) {
                c.absorbed.remove(file);
                UnsavedFallback::landed(file);
            } else {
                // save also puts the merged list into the cache, which is why the return below
                // reads c.rules and not decoded.
                save(rulesOf(items), file);
            }
        }
    }
    return c.rules;
}

// The cache takes the new rules first, then the disk is tried. Every failing path ends in
// keepUnsaved, so the new rules hold for this run even when nothing was written. The caller holds
// lock().
void LearnedCorrections::save(const std::vector<Rule>& given, const QString& file)
{
    Cache& c = cache();
    std::vector<Rule> rules = given;
    if (c.closed.contains(file)) {
        // Asked again at each save, so writing resumes as soon as the file can be opened.
        if (const auto closed = whyClosed(file)) {
            // Writing now would replace rules never read; they wait in memory.
            c.path = file;
            c.rules = rules;
            c.built.reset();
            keepUnsaved(rules, file, *closed);
            return;
        }
        // The file reads again: the rules learnt meanwhile join those it holds.
        c.closed.erase(file);
        const Decoded onDisk = decode(readWholeFile(file).value_or(QByteArray()));
        UnsavedItems items = itemsOf(onDisk.rules);
        (void)UnsavedMerge::apply(items, UnsavedMerge::diff({}, itemsOf(rules)));
        // From here on the merged list, not the given one, is cached and written.
        rules = rulesOf(items);
    }
    // Read before path is overwritten below: the flag speaks only for the cached file, so a save
    // to another file must not move that one aside.
    const bool keepAside = c.keepAsideBeforeSave && c.path && *c.path == file;
    c.path = file;
    c.rules = rules;
    c.built.reset();
    if (keepAside && QFile::exists(file)) {
        const QString kept = moveAsideBadFile(file);
        if (kept.isEmpty()) {
            // Writing now would destroy what could not be read; the rules stay in the cache for this run.
            qv::log(QStringLiteral("reward: impossibile conservare %1 illeggibile: salvataggio rinviato")
                        .arg(fileName(file)));
            keepUnsaved(rules, file, { QStringLiteral("the damaged file cannot be set aside") });
            return;
        }
        qv::log(QStringLiteral("reward: %1 illeggibile conservato come %2")
                    .arg(fileName(file), QFileInfo(kept).fileName()));
    }
    // Reached only when the bad file was moved or none had to be. The early return above leaves
    // the flag set, so the next save of this file tries the move again.
    c.keepAsideBeforeSave = false;
    // The folder may not exist yet at the first save.
    QDir().mkpath(QFileInfo(file).absolutePath());
    FileError error;
    if (!writeFileAtomically(file, encode(rules), error)) {
        qv::log(QStringLiteral("reward: salvataggio di %1 non riuscito: %2").arg(fileName(file), error.text));
        keepUnsaved(rules, file, error);
        return;
    }
    // Only a finished write moves this baseline forward: keepUnsaved takes the difference between
    // it and the refused rules, and advancing it early would hide changes the disk lacks.
    c.onDisk[file] = rules;
    if (c.absorbed.remove(file))
        UnsavedFallback::landed(file);
    // An earlier refusal for this file is settled by this write, which carried the full list.
    if (c.unsaved.erase(file) > 0)
        UnsavedWrites::shared().saved(unsavedKey(file));
}

// Called with lock() held, whereas the retry handed over here takes lock() itself; it therefore
// has to run later, not from inside failed(). The retry saves whatever is unsaved at that time,
// which may be newer than the list given now.
void LearnedCorrections::keepUnsaved(const std::vector<Rule>& rules, const QString& file, const FileError& error)
{
    cache().unsaved[file] = rules;
    UnsavedWrites::shared().failed(
        unsavedKey(file), QStringLiteral("learned-corrections"), file, error,
        [file] {
            std::lock_guard guard(lock());
            Cache& c = cache();
            // Passes a copy because save erases or overwrites this very entry while it works.
            if (const auto unsaved = c.unsaved.find(file); unsaved != c.unsaved.end())
                save(std::vector<Rule>(unsaved->second), file);
            // Also true when reset dropped the entry in the meantime: nothing is left to write, so
            // the retry is done.
            return !c.unsaved.contains(file);
            // Kept aside at quit only after a failed write: a damaged file that could not be set aside is not replaced.
        },
        error.code && !cache().closed.contains(file)
            ? std::optional(UnsavedMerge::diff(itemsOf(cache().onDisk[file]), itemsOf(rules)))
            : std::nullopt);
}

std::vector<LearnedCorrections::Rule> LearnedCorrections::loadRules(const QString& file)
{
    std::lock_guard guard(lock());
    return cachedRules(file);
}

// Lists every stored rule, including those switched off, expired or still short of their
// threshold.
QSet<QString> LearnedCorrections::wrongForms(const QString& file)
{
    std::lock_guard guard(lock());
    QSet<QString> out;
    for (const Rule& r : cachedRules(file))
        out.insert(r.from);
    return out;
}

// Deletion happens under the lock so that no save can come between clearing the cache and removing
// the file. whileLocked must not take lock() again.
void LearnedCorrections::reset(const QString& file, const std::function<void()>& whileLocked)
{
    std::lock_guard guard(lock());
    Cache& c = cache();
    c.path.reset();
    c.rules.clear();
    c.built.reset();
    c.keepAsideBeforeSave = false;
    // The waiting rules go too, otherwise the pending retry would write the forgotten list back to
    // disk.
    if (c.unsaved.erase(file) > 0)
        UnsavedWrites::shared().abandon(unsavedKey(file));
    QFile::remove(file);
    if (whileLocked)
        whileLocked();
}

// A rule applies when it is on, has reached its threshold and has not expired. Up to 3 hits it
// expires 120 days after its last use in learning: with 3 hits and 121 days it is inactive, with 4
// hits it stays active. A date that cannot be parsed counts as not expired.
bool LearnedCorrections::isActive(const Rule& rule, const QDateTime& now, const WordTest& isCommonWord)
{
    if (rule.off.value_or(false) || rule.hits < 1 || rule.hits < threshold(rule, isCommonWord))
        return false;
    if (rule.hits > 3)
        return true;
    const auto last = parseInternetDate(rule.last);
    return !last || last->secsTo(now) <= kExpirySeconds;
}

// Active rules first, then more hits, then the later date. Full ties return false both ways, as
// sorting requires.
bool LearnedCorrections::ranksBefore(const Rule& a, const Rule& b, const QDateTime& now, const WordTest& isCommonWord)
{
    const bool activeA = isActive(a, now, isCommonWord);
    const bool activeB = isActive(b, now, isCommonWord);
    if (activeA != activeB)
        return activeA;
    if (a.hits != b.hits)
        return a.hits > b.hits;
    return a.last > b.last;
}

// Returns two maps: map holds every active rule and serves a text that matches as a whole,
// anywhere holds those that may also replace inside a longer text. The lock is released while the
// maps are built, so the callers' word test does not hold up other users of the store.
LearnedCorrections::Rules LearnedCorrections::activeRules(
    const Context& context, const WordTest& isCommonWord, const TermsRead& recognitionTargets)
{
    if (!context.historyEnabled || !context.localDataStorageEnabled)
        return {};
    const QStringList terms = context.userTerms + context.teamTerms + context.packTerms;
    // The day number makes the maps be rebuilt each UTC day, so expiry takes effect without any
    // change to the rules. Rule changes need no place here because they reset built.
    const QString signature
        = terms.join(QLatin1Char('\n')) + QChar(0x0001) + QString::number(context.now.toSecsSinceEpoch() / 86400);
    std::vector<Rule> rules;
    {
        std::lock_guard guard(lock());
        rules = cachedRules(context.file);
        const Cache& c = cache();
        if (c.built && c.signature == signature)
            return *c.built;
    }
    QSet<QString> dictionaryKeys;
    for (const QString& term : terms)
        dictionaryKeys.insert(keyPhrase(term));
    std::optional<QSet<QString>> knownTargets;
    Rules result;
    for (const Rule& rule : rules) {
        // A wrong form that is itself a dictionary term is left alone, as the user or team wants
        // that word as it is.
        if (!isActive(rule, context.now, isCommonWord) || dictionaryKeys.contains(rule.from))
            continue;
        result.map.insert(rule.from, rule.to);
        // A form made only of common words may be right inside a sentence, so it is replaced only
        // when it is the whole text.
        if (!hasUnknownWord(rule.from, isCommonWord))
            continue;
        const QString targetKey = keyPhrase(rule.to);
        bool known = dictionaryKeys.contains(targetKey);
        if (!known) {
            // Fetched at most once per build, and only when a rule's target is not already a
            // dictionary term. recognitionTargets runs with the lock held, so it must not call
            // functions that take it.
            if (!knownTargets) {
                std::lock_guard guard(lock());
                Cache& c = cache();
                if (!c.knownTargetKeys) {
                    QSet<QString> keys;
                    if (recognitionTargets)
                        for (const QString& value : recognitionTargets())
                            keys.insert(keyPhrase(value));
                    c.knownTargetKeys = keys;
                }
                knownTargets = *c.knownTargetKeys;
            }
            known = knownTargets->contains(targetKey);
        }
        // Inside longer text the target must be vouched for: a dictionary term, a built-in
        // correction value, or a lower-case phrase of common words only. Other targets stay
        // limited to whole-text matches.
        if (known || (!capitalized(rule) && !hasUnknownWord(targetKey, isCommonWord)))
            result.anywhere.insert(rule.from, rule.to);
    }
    std::lock_guard guard(lock());
    Cache& c = cache();
    // The rules may have changed while the lock was free. The result is then still returned, but
    // not cached as if it matched the new list.
    if (c.path && *c.path == context.file && c.rules == rules) {
        c.built = result;
        c.signature = signature;
    }
    return result;
}

QStringList LearnedCorrections::recentRules(const Context& context, const WordTest& isCommonWord)
{
    if (!context.historyEnabled || !context.localDataStorageEnabled)
        return {};
    std::vector<Rule> rules;
    {
        std::lock_guard guard(lock());
        rules = cachedRules(context.file);
    }
    std::vector<Rule> recent;
    for (const Rule& r : rules) {
        if (r.off.value_or(false) || r.hits < 1)
            continue;
        const auto last = parseInternetDate(r.last);
        // Stricter than isActive: an unparsable date excludes the rule, and many hits do not spare
        // it from expiry. Rules below their threshold are still listed, after the active ones.
        if (!last || last->secsTo(context.now) > kExpirySeconds)
            continue;
        recent.push_back(r);
    }
    std::stable_sort(recent.begin(), recent.end(),
        [&](const Rule& a, const Rule& b) { return ranksBefore(a, b, context.now, isCommonWord); });
    QStringList out;
    for (const Rule& r : recent)
        out.append(r.to);
    return out;
}

// Tries the whole text as one wrong form first, keeping its outer punctuation and letter case.
// Only if that fails does it replace phrases inside the text.
QString LearnedCorrections::apply(const QString& text, const Rules& rules, bool useAnywhere, bool wholeMatch)
{
    if (rules.map.isEmpty() || text.isEmpty())
        return text;
    if (wholeMatch) {
        const auto hit = rules.map.constFind(keyPhrase(text));
        if (hit != rules.map.constEnd()) {
            const QStringList chars = Text::graphemes(text);
            // j is the first letter or digit and e is one past the last; both stay -1 if there is
            // none. In "(ROMMA)!" j is 1 and e is 6, so "(" and ")!" survive around the
            // replacement.
            qsizetype j = -1;
            qsizetype e = -1;
            for (qsizetype i = 0; i < chars.size(); ++i) {
                if (Text::isLetterOrNumber(chars.at(i))) {
                    if (j < 0)
                        j = i;
                    e = i + 1;
                }
            }
            if (j >= 0) {
                QString prefix;
                QString middle;
                QString suffix;
                for (qsizetype i = 0; i < chars.size(); ++i)
                    (i < j ? prefix : i < e ? middle : suffix) += chars.at(i);
                QString r = *hit;
                int letters = 0;
                bool allUpper = true;
                for (qsizetype i = j; i < e; ++i) {
                    if (!Text::isLetter(chars.at(i)))
                        continue;
                    ++letters;
                    allUpper = allUpper && Text::isUppercase(chars.at(i));
                }
                const QString firstOfR = r.left(Text::utf16OffsetOfGrapheme(r, 1));
                // Two letters are required because a single capital says nothing about all-caps
                // writing; such a text only gets a capital first letter. Digits are ignored, and a
                // replacement stored with a capital keeps it even in lower-case text.
                if (letters >= 2 && allUpper)
                    r = Text::toUpper(r);
                else if (Text::isUppercase(chars.at(j)) && Text::isLowercase(firstOfR))
                    r = Text::capitalizeFirst(r);
                // A closing quote or bracket inside the replaced stretch that closes one opened in the prefix
                // is put back after the replacement: «roma», nord becomes «Roma Nord», not «Roma Nord.
                static const QList<QPair<QString, QString>> pairs {
                    { QStringLiteral("\u00AB"), QStringLiteral("\u00BB") },
                    { QStringLiteral("\u201C"), QStringLiteral("\u201D") },
                    { QStringLiteral("\u2018"), QStringLiteral("\u2019") },
                    { QStringLiteral("\""), QStringLiteral("\"") },
                    { QStringLiteral("("), QStringLiteral(")") },
                    { QStringLiteral("["), QStringLiteral("]") },
                };
                // The counts are taken once per pair, so a prefix of many openers stays linear.
                struct Tally {
                    qsizetype opened = 0;
                    qsizetype closedAfter = 0;
                    qsizetype putBack = 0;
                    bool closeInMiddle = false;
                    bool closeInSuffix = false;
                };
                std::vector<Tally> tallies;
                tallies.reserve(size_t(pairs.size()));
                for (const auto& [open, close] : pairs) {
                    // For straight quotes opener and closer are the same character, so counting
                    // them in the suffix as closers would prove nothing; closeInSuffix handles
                    // them.
                    tallies.push_back({ prefix.count(open), open == close ? 0 : suffix.count(close), 0,
                        middle.contains(close), suffix.contains(close) });
                }
                const QStringList prefixChars = Text::graphemes(prefix);
                QString closers;
                // Runs from the innermost opener outwards, so closers come out in nesting order: a
                // prefix of (« whose closers were both in the middle gives »).
                for (qsizetype i = prefixChars.size() - 1; i >= 0; --i) {
                    for (qsizetype p = 0; p < pairs.size(); ++p) {
                        const auto& [open, close] = pairs.at(p);
                        if (prefixChars.at(i) != open)
                            continue;
                        Tally& t = tallies[size_t(p)];
                        // An even number of straight quotes in the prefix is already balanced
                        // there, and one in the suffix still closes the text.
                        if (open == close && (t.opened % 2 == 0 || t.closeInSuffix))
                            break;
                        // For «roma», nord: opened is 1, closedAfter and putBack are 0 and the
                        // middle contains », so one » is appended and putBack becomes 1.
                        if (t.closedAfter + t.putBack < t.opened && t.closeInMiddle) {
                            closers += close;
                            ++t.putBack;
                        }
                        break;
                    }
                }
                return prefix + r + closers + suffix;
            }
        }
    }
    if (useAnywhere && !rules.anywhere.isEmpty())
        return TextCorrector::replacePhrases(text, rules.anywhere);
    return text;
}

void LearnedCorrections::appendWithinLimit(std::vector<Rule>& rules, Rule rule)
{
    const bool full = rules.size() >= kRuleLimit;
    rules.push_back(std::move(rule));
    if (!full)
        return;
    // The new rule is sorted along with the rest, so a rule with one hit added to 200 confirmed
    // ones lands in front and is itself cut. Sorting and erasing invalidate iterators into the
    // list.
    std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
        const bool confirmedA = a.hits >= 2;
        const bool confirmedB = b.hits >= 2;
        if (confirmedA != confirmedB)
            return !confirmedA;
        return a.last < b.last;
    });
    // Removes the whole excess, not just one: a list of 205 read from disk plus the new rule loses
    // 6.
    rules.erase(rules.begin(), rules.begin() + qsizetype(rules.size() - kRuleLimit));
}
