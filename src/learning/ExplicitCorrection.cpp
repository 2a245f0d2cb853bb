/*
 * Saves the user's edit of a past transcription and offers each changed run of words to learning.
 * saveExplicitCorrection updates the store first; then diffWords aligns the old and new words by
 * their keys, and applyHunk rebuilds the old text with one change at a time, so each change is
 * learnt on its own. The rules file is the shared state: its active forms are read before and
 * after learning, and a form that disappears turns a plain save into an unlearning.
 */
#include "learning/ExplicitCorrection.h"

#include "history/TranscriptionHistoryStore.h"
#include "platform/Text.h"
#include "textproc/CurrentAccount.h"

#include <QSet>

#include <cstdint>

namespace ExplicitCorrection {

namespace {

QStringList keys(const QStringList& words)
{
    QStringList out;
    out.reserve(words.size());
    for (const QString& word : words)
        out.append(LearnedCorrections::wordKey(word));
    return out;
}

// The wrong forms of the rules in force at now. The file is loaded on each call, so two calls
// around a learning step show what that step changed.
QSet<QString> activeForms(const QString& file, const QDateTime& now, const LearnedCorrections::WordTest& common)
{
    QSet<QString> forms;
    for (const LearnedCorrections::Rule& rule : LearnedCorrections::loadRules(file)) {
        if (LearnedCorrections::isActive(rule, now, common))
            forms.insert(rule.from);
    }
    return forms;
}

// On a record corrected before, a hunk is learnt only when it undoes a rule, fixes a non-word, or is no pair.
bool worthLearningAgain(
    const QString& oldText, const QString& oneHunk, const QString& file, const LearnedCorrections::WordTest& common)
{
    const auto pair = LearnedCorrections::extractPair(oldText, oneHunk);
    // No single pair could be extracted, or the replaced words include one the word test does not
    // know: the repeated edit goes on to learning.
    if (!pair || LearnedCorrections::hasUnknownWord(pair->from, common))
        return true;
    const QString rightKey = LearnedCorrections::keyPhrase(pair->to);
    for (const LearnedCorrections::Rule& rule : LearnedCorrections::loadRules(file)) {
        // The edit reverses a rule when its two sides are swapped: a rule from X to Y, and now Y
        // changed back to X. pair->from is compared as it stands, the other sides through
        // keyPhrase.
        if (LearnedCorrections::keyPhrase(rule.to) == pair->from && rule.from == rightKey)
            return true;
    }
    return false;
}

} // namespace

QStringList splitWords(const QString& text)
{
    return Text::splitOnWhitespace(text);
}

std::optional<std::vector<Hunk>> diffWords(const QString& oldText, const QString& newText)
{
    const QStringList a = keys(splitWords(oldText));
    const QStringList b = keys(splitWords(newText));
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // The product bounds the table's memory: 1,000 words against 1,000 are exactly 1,000,000 cells
    // and still compared, 1,001 against 1,000 are not. It also keeps the indexes within int for
    // the hunks.
    if (n == 0 || m == 0 || qint64(n) * qint64(m) > kMaxDiffCells)
        return std::nullopt;
    const qsizetype width = m + 1;
    std::vector<std::uint32_t> table(size_t((n + 1) * width), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> std::uint32_t& { return table[size_t(i * width + j)]; };
    // Filled from the end: at(i, j) is how many words a from i and b from j can still match in
    // order. The extra last row and column stay zero and stand for a side that is used up.
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
    std::vector<Hunk> hunks;
    std::optional<Hunk> open;
    qsizetype i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            if (open) {
                open->aEnd = int(i);
                open->bEnd = int(j);
                hunks.push_back(*open);
                open.reset();
            }
            ++i;
            ++j;
            continue;
        }
        if (!open)
            open = Hunk { int(i), 0, int(j), 0 };
        // Moves on the side that keeps more matches ahead; a tie takes the new word first. Both
        // moves stay in the open hunk, so "a b c" against "a x c" gives the one hunk { 1, 2, 1, 2
        // }.
        if (i < n && (j == m || at(i, j + 1) < at(i + 1, j)))
            ++i;
        else
            ++j;
    }
    if (open) {
        open->aEnd = int(n);
        open->bEnd = int(m);
        hunks.push_back(*open);
    }
    if (hunks.empty())
        return hunks;
    if (hunks.size() >= 4)
        return std::nullopt;
    // With three old words or fewer the share test below is skipped, so even a one-word text
    // replaced whole can be learnt from.
    if (n <= 3)
        return hunks;
    qsizetype removed = 0, added = 0;
    for (const Hunk& h : hunks) {
        removed += h.aEnd - h.aStart;
        added += h.bEnd - h.bStart;
    }
    // At most half as many words may change as the old text has: with 10 old words, 2 removed and
    // 5 added pass, 6 added do not.
    if (n >= 2 * std::max(removed, added))
        return hunks;
    return std::nullopt;
}

// The hunk's indexes must come from diffWords on the same two texts, as both split words alike.
// The result is joined with single spaces, whatever spacing the texts had.
QString applyHunk(const QString& oldText, const QString& newText, const Hunk& hunk)
{
    const QStringList a = splitWords(oldText);
    const QStringList b = splitWords(newText);
    QStringList out = a.mid(0, hunk.aStart);
    out += b.mid(hunk.bStart, hunk.bEnd - hunk.bStart);
    out += a.mid(hunk.aEnd);
    return out.join(QLatin1Char(' '));
}

Outcome saveExplicitCorrection(const QString& recordId, const QString& editedText, TranscriptionHistoryStore& store,
    const QString& file, bool learningAllowed, const QDateTime& now, const LearnedCorrections::LearnContext& context)
{
    const QString text = Text::trimWhitespace(editedText);
    if (text.isEmpty())
        return {};
    std::optional<TranscriptionRecord> record = store.find(recordId);
    if (!record || record->finalText == text)
        return {};
    const QString oldText = record->finalText;
    // Read before preEditText is filled below; afterwards a first correction would look like a
    // repeated one. Later corrections leave preEditText alone, so it keeps the text from before
    // the first edit.
    const bool correctedBefore = record->preEditText.has_value();
    if (!correctedBefore)
        record->preEditText = oldText;
    record->finalText = text;
    if (!store.update(*record, false, now))
        return {};
    const auto hunks = learningAllowed ? diffWords(oldText, text) : std::nullopt;
    if (!hunks || hunks->empty())
        return { Outcome::Kind::saved, {} };

    const QString rulesFile = file.isEmpty() ? CurrentAccount::learnedCorrectionsFile() : file;
    const LearnedCorrections::WordTest common = context.wordTest();
    // Must be taken before the loop, because learn works on the same file.
    const QSet<QString> activeBefore = activeForms(rulesFile, now, common);
    std::vector<LearnedCorrections::Rule> learned;
    for (const Hunk& hunk : *hunks) {
        const QString oneHunk = applyHunk(oldText, text, hunk);
        if (correctedBefore && !worthLearningAgain(oldText, oneHunk, rulesFile, common))
            continue;
        const auto rule = LearnedCorrections::learn(
            oldText, oneHunk, rulesFile, LearnedCorrections::Source::explicitCorrection, now, context);
        // A rule can come back from learn without being in force yet; it is then not reported as
        // learned.
        if (rule && LearnedCorrections::isActive(*rule, now, common))
            learned.push_back(*rule);
    }
    if (!learned.empty())
        return { Outcome::Kind::learned, learned };
    const QSet<QString> lost = activeBefore - activeForms(rulesFile, now, common);
    return { lost.isEmpty() ? Outcome::Kind::saved : Outcome::Kind::unlearned, {} };
}

} // namespace ExplicitCorrection
