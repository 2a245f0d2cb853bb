// Learning and consolidation of learned corrections (the store and its use are in LearnedCorrections.cpp).
#include "textproc/LearnedCorrections.h"

#include "history/TranscriptionRecord.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "textproc/TextCorrector.h"

#include <algorithm>

namespace {

using Word = LearnedCorrections::Word;
using Rule = LearnedCorrections::Rule;

bool containsAny(const QString& text, const QString& characters)
{
    return std::any_of(characters.begin(), characters.end(), [&](QChar c) { return text.contains(c); });
}

// Punctuation a corrected word may carry around its core.
bool isOuterPunctuation(char32_t c)
{
    static const std::u32string set = U".,;:!?\"'«»()\u2026";
    return set.find(c) != std::u32string::npos;
}

// Accepts a word only if nothing but ordinary punctuation surrounds its core and the core has no
// other symbols. "(Roma)," can pass, while "[Roma]" fails on its brackets.
bool isCleanCorrectedWord(const Word& word)
{
    if (Text::trimmed(word.raw, isOuterPunctuation) != word.core)
        return false;
    for (const QString& g : Text::graphemes(word.core)) {
        if (Text::isLetterOrNumber(g))
            continue;
        // Full stops and underscores are let through here; extractPair refuses them with its own
        // test.
        if (g != QStringLiteral("'") && g != QStringLiteral("\u2019") && g != QStringLiteral("-")
            && g != QStringLiteral(".") && g != QStringLiteral("_"))
            return false;
    }
    return true;
}

// A lower-case letter directly followed by an upper-case one, as in code identifiers.
bool hasInnerCapital(const QString& text)
{
    const QStringList g = Text::graphemes(text);
    for (qsizetype i = 0; i + 1 < g.size(); ++i) {
        if (Text::isLowercase(g[i]) && Text::isUppercase(g[i + 1]))
            return true;
    }
    return false;
}

bool containsDigit(const QString& text)
{
    const QStringList g = Text::graphemes(text);
    return std::any_of(g.begin(), g.end(), [](const QString& c) { return Text::isNumber(c); });
}

// Covers the half-open range from..to, and field selects whether keys or cores are joined.
QString joined(const std::vector<Word>& words, size_t from, size_t to, QString Word::*field)
{
    QStringList parts;
    for (size_t i = from; i < to; ++i)
        parts.append(words[i].*field);
    return parts.join(QLatin1Char(' '));
}

QString sourceSuffix(LearnedCorrections::Source source)
{
    switch (source) {
    case LearnedCorrections::Source::redictation:
        return QStringLiteral(", da ridettatura");
    case LearnedCorrections::Source::explicitCorrection:
        return QStringLiteral(", esplicita");
    case LearnedCorrections::Source::edit:
        break;
    }
    return {};
}

// Unset rather than 0 for other sources, so encode leaves the field out; threshold treats both
// alike.
std::optional<qint64> countFor(LearnedCorrections::Source source, LearnedCorrections::Source wanted)
{
    return source == wanted ? std::optional<qint64>(1) : std::nullopt;
}

} // namespace

// Strips the words both texts share at the start and at the end, then accepts what is left only if
// it looks like a misheard or mistyped word and not a rewrite. From "vado a romma domani" to "vado
// a roma domani", p is 2 and s is 1, leaving "romma" and "roma": one edit over five characters is
// 0.2, below the limit, so the pair is returned.
std::optional<LearnedCorrections::CorrectionPair> LearnedCorrections::extractPair(
    const QString& oldText, const QString& newText)
{
    const std::vector<Word> w1 = words(oldText);
    const std::vector<Word> w2 = words(newText);
    const size_t c1 = w1.size();
    const size_t c2 = w2.size();
    if (c1 == 0 || c2 == 0)
        return std::nullopt;
    const size_t shorter = std::min(c1, c2);
    size_t p = 0;
    while (p < shorter && w1[p].key == w2[p].key)
        ++p;
    size_t s = 0;
    // Bounding p + s keeps the shared end from overlapping the shared start when words repeat: "a
    // a" against "a" gives p 1 and s 0.
    while (p + s < shorter && w1[c1 - 1 - s].key == w2[c2 - 1 - s].key)
        ++s;
    const size_t m1 = c1 - p - s;
    const size_t m2 = c2 - p - s;
    // A pure insertion or deletion leaves one side at 0, and more than three words is a rewording.
    if (m1 < 1 || m1 > 3 || m2 < 1 || m2 > 3)
        return std::nullopt;
    // In texts of four words or more, at least half must be unchanged: 3 changed of 6 passes, 3 of
    // 4 does not. Shorter texts are exempt, so a single dictated word can be learnt.
    if (c1 >= 4 && c1 > 2 * (p + s))
        return std::nullopt;
    const size_t end1 = c1 - s;
    const size_t end2 = c2 - s;
    const QString apostrophesAndHyphen = QStringLiteral("'\u2019-");
    for (size_t i = p; i < end1; ++i) {
        // The old words may contain none of these marks, while the corrected ones may carry
        // apostrophes and hyphens.
        if (containsAny(w1[i].core, apostrophesAndHyphen) || containsAny(w1[i].core, QStringLiteral("._")))
            return std::nullopt;
    }
    for (size_t i = p; i < end2; ++i) {
        if (!isCleanCorrectedWord(w2[i]) || containsAny(w2[i].core, QStringLiteral("._")))
            return std::nullopt;
    }
    const auto anyInnerCapital = [](const std::vector<Word>& w, size_t from, size_t to) {
        return std::any_of(w.begin() + qsizetype(from), w.begin() + qsizetype(to),
            [](const Word& word) { return hasInnerCapital(word.core); });
    };
    // Refused only when both sides have an inner capital, as when one identifier is swapped for
    // another; correcting a plain word into such a form is allowed.
    if (anyInnerCapital(w1, p, end1) && anyInnerCapital(w2, p, end2))
        return std::nullopt;
    const QString from = joined(w1, p, end1, &Word::key);
    const QString targetKey = joined(w2, p, end2, &Word::key);
    // Equal keys mean the change was one that normalization ignores, which a rule looked up by key
    // could not express.
    if (from == targetKey || containsDigit(from) || containsDigit(targetKey))
        return std::nullopt;
    // One form beginning with the other is a word lengthened or cut, such as "casa" and "casale",
    // not a mistaken one.
    if (from.startsWith(targetKey) || targetKey.startsWith(from))
        return std::nullopt;
    const double longer = double(std::max(Text::graphemeCount(from), Text::graphemeCount(targetKey)));
    const double ratio = double(TextCorrector::characterEditDistance(from, targetKey)) / longer;
    // Single words may differ more than longer runs, but the limit itself is refused: "sole" to
    // "sala" is 2 edits over 4, exactly 0.5, and is not learnt.
    const double limit = (m1 == 1 && m2 == 1) ? 0.5 : 0.4;
    if (ratio >= limit)
        return std::nullopt;
    // The wrong form is stored as a key for lookup, the right one as cores, so its letter case
    // survives without the outer punctuation.
    return CorrectionPair { from, joined(w2, p, end2, &Word::core) };
}

// Slides a window of the phrase's length over the text. One capitalized word in any matching run
// is enough, so a capital at the start of a sentence counts too. The phrase must be in keyPhrase
// form.
bool LearnedCorrections::occursCapitalized(const QString& text, const QString& phrase)
{
    const QStringList phraseWords = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const size_t k = size_t(phraseWords.size());
    const std::vector<Word> w = words(text);
    if (k == 0 || w.size() < k)
        return false;
    for (size_t start = 0; start + k <= w.size(); ++start) {
        if (joined(w, start, start + k, &Word::key) != phrase)
            continue;
        for (size_t i = start; i < start + k; ++i) {
            if (startsWithUppercaseLetter(w[i].core))
                return true;
        }
    }
    return false;
}

namespace {
using Rule = LearnedCorrections::Rule;
using Source = LearnedCorrections::Source;

// A re-dictated rule starts with redict equal to hits, which threshold reads as re-dictation only
// and answers with one more required hit.
Rule newRule(const QString& from, const QString& to, Source source, const QString& stamp, bool capital)
{
    Rule rule;
    rule.from = from;
    rule.to = to;
    rule.hits = 1;
    rule.last = stamp;
    rule.redict = countFor(source, Source::redictation);
    rule.cap = capital;
    rule.expl = countFor(source, Source::explicitCorrection);
    return rule;
}

// The same replacement again: one more hit, counted by its source, and the rule on.
void confirmRule(Rule& r, const QString& to, Source source, bool capital)
{
    r.cap = capital || LearnedCorrections::capitalized(r);
    r.off.reset();
    r.hits += 1;
    if (source == Source::redictation)
        r.redict = r.redict.value_or(0) + 1;
    if (source == Source::explicitCorrection)
        r.expl = r.expl.value_or(0) + 1;
    r.to = to;
    r.pending.reset();
    r.pendingHits.reset();
}

// An active rule corrected to another form: the new form takes over at its second hit.
void proposeReplacement(Rule& r, const QString& to, const QString& targetKey, Source source)
{
    // Compared by key, so another letter case counts as the same proposal, while a different form
    // starts again at 1. Until the second hit the old replacement stays in force.
    if (!r.pending || LearnedCorrections::keyPhrase(*r.pending) != targetKey) {
        r.pending = to;
        r.pendingHits = 1;
        return;
    }
    const qint64 count = r.pendingHits.value_or(0) + 1;
    r.pendingHits = count;
    if (count < 2)
        return;
    // The new form starts from its own two hits, since the earlier hits and re-dictation count
    // spoke for the old one.
    r.to = to;
    r.hits = count;
    r.redict.reset();
    r.expl = countFor(source, Source::explicitCorrection);
    r.pending.reset();
    r.pendingHits.reset();
}

// A rule not yet active corrected to another form starts over with that form.
void restartRule(Rule& r, const QString& to, Source source, bool capital)
{
    // Hits earned by the old form do not carry over, so the new one must reach the threshold by
    // itself.
    r.to = to;
    r.hits = 1;
    r.cap = capital;
    r.off.reset();
    r.redict = countFor(source, Source::redictation);
    r.expl = countFor(source, Source::explicitCorrection);
}
} // namespace

// Turns one correction into a change of the stored list. An undone rule is checked first, then the
// pair is added, confirmed, proposed as a replacement or restarted. Callers must not hold lock(),
// and the context's functions run while it is held, so they must not use the locking functions of
// the store.
std::optional<LearnedCorrections::Rule> LearnedCorrections::learn(const QString& oldText, const QString& newText,
    const QString& file, Source source, const QDateTime& now, const LearnContext& context)
{
    const auto pair = extractPair(oldText, newText);
    if (!pair)
        return std::nullopt;
    const QString stamp = formatInternetDate(now);
    // A capital on either side suggests a name; threshold then asks for a second hit unless the
    // correction was explicit.
    const bool capital = occursCapitalized(oldText, pair->from) || startsWithUppercaseLetter(pair->to);
    const QString targetKey = keyPhrase(pair->to);
    const WordTest common = context.wordTest();

    std::lock_guard guard(lock());
    std::vector<Rule> rules = cachedRules(file);

    // The user changed a learned replacement back to the form it replaced: switch that rule off.
    for (Rule& r : rules) {
        // With a rule romma→roma, changing "roma" back to "romma" gives the pair in reverse, which
        // matches here.
        if (keyPhrase(r.to) != pair->from || r.from != targetKey)
            continue;
        r.off = true;
        // Hits drop just below the threshold, so the rule needs fresh confirmation to return: 5
        // hits with a threshold of 2 become 1. min keeps a weaker rule from gaining hits.
        r.hits = std::min<qint64>(threshold(r, common) - 1, r.hits);
        r.pending.reset();
        r.pendingHits.reset();
        r.last = stamp;
        save(rules, file);
        qv::log(QStringLiteral("reward: ripensamento, regola «%1»→«%2» spenta").arg(r.from, r.to));
        return std::nullopt;
    }
    // A form of common words is later replaced only when it is the whole text, so learning it from
    // part of a longer one would have no matching use.
    if (source == Source::explicitCorrection && !hasUnknownWord(pair->from, common) && keyPhrase(oldText) != pair->from)
        return std::nullopt;

    auto found = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.from == pair->from; });
    QString from = pair->from;
    if (found == rules.end()) {
        appendWithinLimit(rules, newRule(pair->from, pair->to, source, stamp, capital));
        // Searched again because appendWithinLimit may have reordered the list or cut this very
        // rule.
        found = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.from == from; });
        if (found == rules.end()) {
            // Every stored rule is confirmed and newer: the new one did not fit, so nothing was learnt.
            qv::log(QStringLiteral("reward: correzione «%1»→«%2» non tenuta: già %3 regole più solide")
                        .arg(pair->from, pair->to)
                        .arg(kRuleLimit));
            // Returns without saving, so the reordered local copy is dropped and the stored list
            // stays as it was.
            return std::nullopt;
        }
    } else if (keyPhrase(found->to) == targetKey) {
        confirmRule(*found, pair->to, source, capital);
        found->last = stamp;
    } else if (isActive(*found, now, common)) {
        // Only a rule in force gets this two-step change; one stray correction should not overturn
        // it.
        proposeReplacement(*found, pair->to, targetKey, source);
        found->last = stamp;
    } else {
        restartRule(*found, pair->to, source, capital);
        found->last = stamp;
    }
    // Even if the disk refuses the write, the rule is kept in memory by save, so it is still
    // reported as learnt.
    save(rules, file);
    const Rule rule = *found;
    const bool active = isActive(rule, now, common);
    qv::log(QStringLiteral("reward: correzione imparata «%1»→«%2» (%3/%4%5%6)")
                .arg(rule.from, rule.to)
                .arg(rule.hits)
                .arg(threshold(rule, common))
                .arg(active ? QStringLiteral(", attiva") : QString(), sourceSuffix(source)));
    // A form the user corrects by hand must not stay protected by the automatic dictionary.
    if (active && context.dropAutoDictionaryForm(rule.from))
        qv::log(QStringLiteral("reward: tolta dal dizionario auto la forma corretta a mano «%1»").arg(rule.from));
    return rule;
}

// Treats kept dictations that still show a wrong form as evidence against its rule. With 2 hits,
// the form in 3 kept texts switches the rule off; in 2 it stays. Texts are counted, not
// occurrences within a text.
QStringList LearnedCorrections::consolidate(const std::vector<TranscriptionRecord>& records,
    const QSet<QString>& keptIds, const QString& file, const QDateTime& now, const WordTest& isCommonWord)
{
    QStringList keptTexts;
    for (const TranscriptionRecord& record : records) {
        // Spaces at both ends let the padded pattern match whole words only: " romma " is not
        // found inside "rommana".
        if (keptIds.contains(record.id))
            keptTexts.append(QLatin1Char(' ') + keyPhrase(record.finalText) + QLatin1Char(' '));
    }
    if (keptTexts.isEmpty())
        return {};
    std::lock_guard guard(lock());
    std::vector<Rule> rules = cachedRules(file);
    QStringList switchedOff;
    for (Rule& r : rules) {
        if (!isActive(r, now, isCommonWord))
            continue;
        const QStringList formWords = r.from.split(QLatin1Char(' '));
        // The same split that activeRules makes: a form of common words counts only where it is
        // the entire text, since that is the only place it would be replaced.
        const bool commonForm = std::all_of(formWords.begin(), formWords.end(), isCommonWord);
        const QString pattern = QLatin1Char(' ') + r.from + QLatin1Char(' ');
        const qsizetype count = std::count_if(keptTexts.begin(), keptTexts.end(),
            [&](const QString& kept) { return commonForm ? kept == pattern : kept.contains(pattern); });
        if (r.hits >= count)
            continue;
        // Must come before threshold: with re-dictation counts still set it could return one more,
        // leaving the rule only one confirmation away from it at a higher hit count.
        r.redict.reset();
        r.hits = threshold(r, isCommonWord) - 1;
        r.off = true;
        switchedOff.append(r.from);
        qv::log(QStringLiteral("reward: consolidamento, «%1» tenuta intatta %2 volte → regola spenta")
                    .arg(r.from)
                    .arg(count));
    }
    if (!switchedOff.isEmpty())
        save(rules, file);
    return switchedOff;
}
