/*
 * Dictated text goes in through record, which reduces it to its salient terms and appends them as
 * one timed entry; recentTerms reads the entries back newest first and returns a short list
 * without repeats. Both work on one process-wide Memory, whose mutex the functions that touch it
 * take for themselves, so callers need no locking of their own. The application set by
 * setCurrentApp stands in wherever a caller passes none, both when writing and when reading. Times
 * come from the caller; nothing here reads the clock.
 */
#include "dictation/pipeline/RecentContext.h"

#include <QSet>

#include <mutex>

namespace RecentContext {
namespace {

// The lock covers both fields. Entries stand in the order they were recorded, oldest first:
// trimming from the front and the backward walks of recentTerms rely on it.
struct Memory {
    std::mutex lock;
    QList<Entry> entries;
    std::optional<QString> currentApp;
};

Memory& memory()
{
    static Memory instance;
    return instance;
}

const QSet<QChar>& trimmedPunctuation()
{
    static const QSet<QChar> set {u'.', u',', u';', u':', u'!', u'?', u'(', u')', u'"', QChar(0x00AB), QChar(0x00BB)};
    return set;
}

// The words are stored in lower case, so a lookup must lower its word first.
const QSet<QString>& stopWords()
{
    static const QSet<QString> set = [] {
        const char* words[] = {"il", "lo", "la", "i", "gli", "le", "un", "uno", "una", "di", "a", "da", "in", "con",
            "su", "per", "tra", "fra", "e", "o", "ma", "che", "non", "ho", "hai", "ha", "abbiamo", "avete", "hanno",
            "mi", "ti", "si", "ci", "vi", "del", "della", "dello", "dei", "degli", "delle", "dal", "dallo", "dalla",
            "nel", "nello", "nella", "sul", "sullo", "sulla", "al", "allo", "alla", "ai", "agli", "alle", "più",
            "meno", "molto", "poco", "tutto", "tutta", "tutti", "tutte", "è", "sono", "sei", "siamo", "siete", "era",
            "sta", "stanno", "stato", "stata", "dopo", "prima", "entro", "sotto", "sopra", "questo", "questa",
            "questi", "queste", "quel", "quello", "quella", "come", "quando", "dove", "mentre", "se", "anche",
            "ancora", "già", "mai", "sempre", "poi", "qui", "lì", "ecco", "cosa", "chi", "perché", "però", "quindi",
            "così", "oggi", "domani", "ieri", "the", "and", "for", "with", "was", "are", "has", "have", "will"};
        QSet<QString> out;
        // The accented words are UTF-8 bytes here, and fromUtf8 turns them into the same QString
        // form as the dictated text.
        for (const char* w : words)
            out.insert(QString::fromUtf8(w));
        return out;
    }();
    return set;
}

const QSet<QString>& techTerms()
{
    static const QSet<QString> set {QStringLiteral("kubernetes"), QStringLiteral("docker"), QStringLiteral("redis"),
        QStringLiteral("npm"), QStringLiteral("fetch"), QStringLiteral("webhook"), QStringLiteral("oauth"),
        QStringLiteral("jwt"), QStringLiteral("endpoint"), QStringLiteral("deploy"), QStringLiteral("backend"),
        QStringLiteral("frontend"), QStringLiteral("server"), QStringLiteral("database"),
        QStringLiteral("repository"), QStringLiteral("branch"), QStringLiteral("commit"), QStringLiteral("rebase"),
        QStringLiteral("migration"), QStringLiteral("pull"), QStringLiteral("request"), QStringLiteral("merge"),
        QStringLiteral("build"), QStringLiteral("staging"), QStringLiteral("cloud"), QStringLiteral("framework"),
        QStringLiteral("query"), QStringLiteral("cache"), QStringLiteral("token"), QStringLiteral("login"),
        QStringLiteral("password"), QStringLiteral("email"), QStringLiteral("wifi")};
    return set;
}

// Strips both ends only, so "(v2.0)," becomes "v2.0" with its inner dot kept. A word of nothing
// but punctuation comes back empty.
QString trimPunctuation(const QString& word)
{
    qsizetype start = 0;
    qsizetype end = word.size();
    while (start < end && trimmedPunctuation().contains(word.at(start)))
        ++start;
    while (end > start && trimmedPunctuation().contains(word.at(end - 1)))
        --end;
    return word.mid(start, end - start);
}

// An empty word passes, as no character fails the test; a digit, hyphen or apostrophe anywhere
// makes it false.
bool lettersOnly(const QString& word)
{
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar ch = word.at(i);
        // A letter outside the basic plane takes two QChars, neither of which is a letter by
        // itself, so the pair is judged as one code point and both units are skipped.
        if (ch.isHighSurrogate() && i + 1 < word.size()) {
            if (!QChar::isLetter(QChar::surrogateToUcs4(ch, word.at(i + 1))))
                return false;
            ++i;
            continue;
        }
        if (!ch.isLetter())
            return false;
    }
    return true;
}

// Adds the entry's terms not yet seen; true once the list is full.
bool collect(const Entry& entry, QSet<QString>& seen, QStringList& out)
{
    for (const QString& term : entry.terms) {
        // Case is folded for the comparison only; the spelling met first is the one kept, which is
        // the newest because callers walk backwards.
        const QString key = term.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(term);
        // Checked right after each append, so the list stops at exactly maxRecentTerms and cannot
        // overshoot.
        if (out.size() >= maxRecentTerms)
            return true;
    }
    return false;
}

} // namespace

QStringList splitOnBlanks(const QString& text)
{
    QStringList out;
    QString current;
    for (const QChar ch : text) {
        if (ch == u' ' || ch == u'\n') {
            // Runs of blanks, and blanks at the start, add no empty pieces.
            if (!current.isEmpty())
                out.append(current);
            current.clear();
        } else {
            current.append(ch);
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

QStringList salientTerms(const QString& text)
{
    const QStringList words = splitOnBlanks(text);
    QSet<QString> seen;
    QStringList out;
    for (qsizetype p = 0; p < words.size(); ++p) {
        const QString w = trimPunctuation(words.at(p));
        // The length is counted after trimming, so "CI," is dropped here even though it is in
        // capitals.
        if (w.size() <= 2)
            continue;
        const QString key = w.toLower();
        if (stopWords().contains(key))
            continue;
        // A digit, symbol or inner apostrophe is enough by itself: "v2.0" and "l'app" both count.
        bool salient = !lettersOnly(w);
        // The first word of a text is usually capitalised anyway, so its capital proves nothing:
        // "Marco chiama Docker" gives only "Docker". A listed technical term counts in any
        // position.
        if (!salient)
            salient = (p > 0 && w.at(0).isUpper()) || techTerms().contains(key);
        if (!salient || seen.contains(key))
            continue;
        seen.insert(key);
        out.append(w);
    }
    return out;
}

void record(const QString& text, const std::optional<QString>& app, const QDateTime& at)
{
    const QStringList terms = salientTerms(text);
    // A text without salient terms leaves the memory untouched, so it neither uses up one of the
    // entry places nor triggers the pruning below.
    if (terms.isEmpty())
        return;
    Memory& m = memory();
    std::lock_guard guard(m.lock);
    m.entries.append(Entry {terms, at, app ? app : m.currentApp});
    // Age is measured against the new entry's time, not the clock: an entry 600 seconds older
    // stays, one 601 seconds older goes.
    m.entries.removeIf([&](const Entry& e) { return e.at.secsTo(at) > maxAgeSeconds; });
    while (m.entries.size() > maxEntries)
        m.entries.removeFirst();
}

QStringList recentTerms(const std::optional<QString>& app, const QDateTime& now)
{
    Memory& m = memory();
    std::lock_guard guard(m.lock);
    const std::optional<QString> a = app ? app : m.currentApp;
    QSet<QString> seen;
    QStringList out;
    // Age is tested again here because old entries are pruned only when a new one is recorded;
    // after a long pause stale ones are still in the list.
    auto fresh = [&](const Entry& e) { return e.at.secsTo(now) <= maxAgeSeconds && !e.terms.isEmpty(); };
    // The application's own entries get first claim on the places, newest first.
    if (a) {
        for (auto it = m.entries.crbegin(); it != m.entries.crend(); ++it) {
            if (it->app == a && fresh(*it) && collect(*it, seen, out))
                return out;
        }
    }
    // This pass meets the application's entries again, but seen already holds their terms, so only
    // other terms are added: after 5 from the application, up to 3 more fit. With no application
    // known it is the only pass.
    for (auto it = m.entries.crbegin(); it != m.entries.crend(); ++it) {
        if (fresh(*it) && collect(*it, seen, out))
            return out;
    }
    return out;
}

QStringList recentTerms(const QDateTime& now)
{
    return recentTerms(std::nullopt, now);
}

std::optional<QString> currentApp()
{
    Memory& m = memory();
    std::lock_guard guard(m.lock);
    return m.currentApp;
}

void setCurrentApp(const std::optional<QString>& app)
{
    Memory& m = memory();
    std::lock_guard guard(m.lock);
    m.currentApp = app;
}

void reset()
{
    Memory& m = memory();
    std::lock_guard guard(m.lock);
    m.entries.clear();
    m.currentApp.reset();
}

// The list is returned by value under the lock, so later recordings do not change what the caller
// holds.
QList<Entry> entries()
{
    Memory& m = memory();
    std::lock_guard guard(m.lock);
    return m.entries;
}

} // namespace RecentContext
