/*
 * Turns spoken names of punctuation, line breaks and signs, in Italian and English, into the
 * symbols themselves, and joins long runs of separately written digits. For the languages that
 * have commands, the text is cut into words, each word gets a normalised key, and runs of keys are
 * looked up in a phrase table. Word lists of neighbours decide when a phrase is meant literally.
 * Words and symbols then form one list of elements, from which the text is rebuilt with its
 * spacing and capitals. Digit grouping runs last, and for other languages it is the only step.
 */
#include "textproc/VoiceCommands.h"

#include "platform/Text.h"
#include "textproc/TextCorrector.h"

#include <QHash>
#include <QSet>

namespace {

using Sym = VoiceCommands::Sym;
using Kind = VoiceCommands::Sym::Kind;

// Keys must look like what commandAt builds: lower case, no full stops, single spaces, at most
// three words. An entry in any other form would never match. The Kind decides the spacing in
// joined(), not the symbol's text.
const QHash<QString, Sym>& commandTable()
{
    static const QHash<QString, Sym> table = [] {
        QHash<QString, Sym> t;
        const auto add = [&](std::initializer_list<const char*> phrases, Kind kind, const QString& text) {
            for (const char* p : phrases)
                t.insert(QString::fromUtf8(p), Sym { kind, text });
        };
        add({ "punto", "full stop", "period" }, Kind::close, QStringLiteral("."));
        add({ "virgola", "comma" }, Kind::close, QStringLiteral(","));
        add({ "punto e virgola", "semicolon" }, Kind::close, QStringLiteral(";"));
        add({ "due punti", "colon" }, Kind::close, QStringLiteral(":"));
        add({ "punto interrogativo", "punto di domanda", "punto domanda", "question mark" }, Kind::close,
            QStringLiteral("?"));
        add({ "punto esclamativo", "punto ammirativo", "exclamation mark", "exclamation point" }, Kind::close,
            QStringLiteral("!"));
        add({ "chiusa parentesi", "chiudi parentesi", "parentesi chiusa", "close paren", "close parenthesis" },
            Kind::close, QStringLiteral(")"));
        add({ "aperta parentesi", "apri parentesi", "parentesi aperta", "open paren", "open parenthesis" }, Kind::open,
            QStringLiteral("("));
        add({ "trattino", "lineetta", "dash", "hyphen" }, Kind::dash, QStringLiteral("-"));
        // Kind::slash takes no space on either side, so "e slash o" becomes "e/o".
        add({ "slash", "forward slash", "barra obliqua" }, Kind::slash, QStringLiteral("/"));
        add({ "backslash", "back slash" }, Kind::slash, QStringLiteral("\\"));
        add({ "chiocciola", "chioccio la", "at sign" }, Kind::slash, QStringLiteral("@"));
        add({ "a capo", "vai a capo", "nuova riga", "nuova linea", "new line", "newline" }, Kind::newline,
            QStringLiteral("\n"));
        add({ "nuovo paragrafo", "nuovo capoverso", "new paragraph" }, Kind::newline, QStringLiteral("\n\n"));
        return t;
    }();
    return table;
}

// Phrases that also work as ordinary nouns: right after a determiner they stay words, as in "il
// punto". A phrase left out of this set is not affected by a determiner in front of it.
const QSet<QString>& nounCommands()
{
    static const QSet<QString> set {
        QStringLiteral("punto"),
        QStringLiteral("virgola"),
        QStringLiteral("punto e virgola"),
        QStringLiteral("due punti"),
        QStringLiteral("punto interrogativo"),
        QStringLiteral("punto di domanda"),
        QStringLiteral("punto domanda"),
        QStringLiteral("punto esclamativo"),
        QStringLiteral("punto ammirativo"),
        QStringLiteral("trattino"),
        QStringLiteral("lineetta"),
        QStringLiteral("chiocciola"),
    };
    return set;
}

const QSet<QString>& determiners()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        // The adjoining literals form one string, so each line but the last needs its closing
        // space; without it two words would merge into one entry that matches neither.
        for (const QString& w : QStringLiteral("il lo la i gli le un uno una del dello della dei degli delle al allo "
                                               "alla ai agli alle dal dallo dalla nel nello nella nei negli nelle sul "
                                               "sullo sulla col questo questa quel quella quello mio tuo suo nostro "
                                               "vostro ogni che")
                                    .split(QLatin1Char(' ')))
            s.insert(w);
        return s;
    }();
    return set;
}

// Maps a command to the words that, coming right after it, make it literal. Only one following
// word is looked at, so an expression is listed by its second word.
const QHash<QString, QSet<QString>>& exceptions()
{
    static const QHash<QString, QSet<QString>> table = [] {
        QHash<QString, QSet<QString>> t;
        const auto add = [&](const char* phrase, const char* words) {
            QSet<QString> s;
            for (const QString& w : QString::fromUtf8(words).split(QLatin1Char(' ')))
                s.insert(w);
            t.insert(QString::fromUtf8(phrase), s);
        };
        // "punto di vista" stays text because of "di", while "punto di domanda" is still a
        // command: commandAt finds the three-word phrase before it tries "punto" alone.
        add("punto", "di del della dello debole forte vendita vista chiave cardinale morto focale nave luce croce");
        add("virgola", "mobile decimale");
        add("due punti", "di del della");
        add("a capo", "di del della reparto ufficio squadra chino basso famiglia");
        // Needed beside the "a capo" entry: in "vai a capo di" the long phrase is refused here,
        // then "a capo" is tried from the next word and refused by its own entry.
        add("vai a capo", "di del della");
        return t;
    }();
    return table;
}

bool isTrimmedMark(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(':')
        || c == QLatin1Char('!') || c == QLatin1Char('?');
}

} // namespace

// The whitespace after the last word belongs to no token; it is handed over only if the caller
// passes a pointer for it.
std::vector<VoiceCommands::Tok> VoiceCommands::tokens(const QString& text, QString* trailing)
{
    const auto tokenized = TextCorrector::tokenize(text);
    std::vector<Tok> out;
    out.reserve(tokenized.tokens.size());
    for (const auto& t : tokenized.tokens)
        out.push_back({ t.ws, t.word });
    if (trailing)
        *trailing = tokenized.trailing;
    return out;
}

// The form in which words are compared with the tables. Case and outer punctuation do not count,
// and stops inside the word go too, so "w.w.w" gives "www".
QString VoiceCommands::commandKey(const QString& word)
{
    return Text::toLower(TextCorrector::splitPunctuation(word).core).remove(QLatin1Char('.'));
}

QString VoiceCommands::apply(const QString& text, const QString& language)
{
    static const QSet<QString> withCommands { QStringLiteral("it"), QStringLiteral("en"), QStringLiteral("misto"),
        QStringLiteral("auto") };
    if (!withCommands.contains(language))
        return groupDigits(text);
    // Digits come after symbols so that a spoken mark is already attached to its digit: "7 punto"
    // reaches groupDigits as "7.", which it reads as a digit with a suffix.
    return groupDigits(applySymbols(applySelfCorrections(text)));
}

// Expects all three arguments as command keys. A missing neighbour, at either end of the text,
// rules out the check that depends on it.
bool VoiceCommands::isNotCommand(
    const QString& phrase, const std::optional<QString>& previous, const std::optional<QString>& next)
{
    if (nounCommands().contains(phrase) && previous && determiners().contains(*previous))
        return true;
    const auto it = exceptions().constFind(phrase);
    return it != exceptions().constEnd() && next && it->contains(*next);
}

namespace {
using Out = VoiceCommands::Out;

// The length is in words and tells the caller how far to advance; without a command it stays 0 and
// must not be used.
struct CommandMatch {
    std::optional<Sym> command;
    int length = 0;
};

// The longest spoken command at j, three words down to one; none where the words are meant literally.
CommandMatch commandAt(const std::vector<QString>& keys, int j)
{
    const int count = int(keys.size());
    // Longest first, or "punto e virgola" would come out as a full stop, the word "e" and a comma
    // instead of one semicolon.
    for (int n = 3; n >= 1; --n) {
        if (j + n > count)
            continue;
        bool empty = false;
        QString phrase;
        for (int k = j; k < j + n; ++k) {
            empty = empty || keys[size_t(k)].isEmpty();
            phrase += (k > j ? QStringLiteral(" ") : QString()) + keys[size_t(k)];
        }
        // A word without a key, such as one made only of punctuation, cannot be part of a phrase.
        if (empty)
            continue;
        const auto hit = commandTable().constFind(phrase);
        if (hit == commandTable().constEnd())
            continue;
        const std::optional<QString> previous = j > 0 ? std::optional(keys[size_t(j - 1)]) : std::nullopt;
        const std::optional<QString> next = j + n < count ? std::optional(keys[size_t(j + n)]) : std::nullopt;
        // A literal reading ends the search; shorter phrases starting at the same word are not
        // tried.
        if (VoiceCommands::isNotCommand(phrase, previous, next))
            return {};
        return { *hit, n };
    }
    return {};
}

// The words and the spoken symbols in order; found tells whether any symbol was spoken.
std::vector<Out> elementsOf(const std::vector<VoiceCommands::Tok>& toks, const std::vector<QString>& keys, bool& found)
{
    const int count = int(toks.size());
    std::vector<Out> elements;
    // Address mode is on after "www" or a spoken at sign and makes a spoken point join its
    // neighbours instead of ending a sentence. Two plain words in a row switch it off, since an
    // address would have a symbol between them.
    bool addressMode = false;
    int plainCount = 0;
    for (int j = 0; j < count;) {
        const CommandMatch match = commandAt(keys, j);
        if (!match.command) {
            elements.push_back(Out { false, toks[size_t(j)].word, {} });
            if (keys[size_t(j)] == QStringLiteral("www")) {
                addressMode = true;
                plainCount = 0;
            } else if (++plainCount >= 2) {
                addressMode = false;
            }
            ++j;
            continue;
        }
        found = true;
        plainCount = 0;
        Sym sym = *match.command;
        if (sym.kind == Kind::slash && sym.text == QStringLiteral("@")) {
            addressMode = true;
        } else if (sym.kind == Kind::close && sym.text == QStringLiteral(".") && addressMode
            && j + match.length < count) {
            sym = Sym { Kind::slash, QStringLiteral(".") };
        } else {
            addressMode = false;
        }
        // The spoken word is not kept, so punctuation attached to it disappears with it:
        // "virgola." yields just a comma.
        elements.push_back(Out { true, {}, sym });
        j += match.length;
    }
    return elements;
}

// The elements as written: a space where one goes, a capital after a sentence's end.
QString joined(const std::vector<Out>& elements)
{
    QString out;
    bool capitalPending = false;
    for (size_t i = 0; i < elements.size(); ++i) {
        const Out& e = elements[i];
        // A space may follow a word or a closing mark, but not an opening bracket, slash, dash or
        // newline. Closing marks never ask for one in front, which gives "ciao, mondo".
        const bool spaceable = i > 0 && (!elements[i - 1].isSym || elements[i - 1].sym.kind == Kind::close);
        if (!e.isSym) {
            if (spaceable)
                out += QLatin1Char(' ');
            out += capitalPending ? Text::capitalizeFirst(e.word) : e.word;
            capitalPending = false;
            continue;
        }
        switch (e.sym.kind) {
        case Kind::close:
            out += e.sym.text;
            // Only these three marks end a sentence; another closing mark, such as a comma, clears
            // a pending capital.
            capitalPending = e.sym.text == QStringLiteral(".") || e.sym.text == QStringLiteral("?")
                || e.sym.text == QStringLiteral("!");
            break;
        case Kind::newline:
            out += e.sym.text;
            capitalPending = true;
            break;
        case Kind::slash:
        case Kind::dash:
            out += e.sym.text;
            capitalPending = false;
            break;
        case Kind::open:
            if (spaceable)
                out += QLatin1Char(' ');
            out += e.sym.text;
            capitalPending = false;
            break;
        }
    }
    return out;
}
} // namespace

QString VoiceCommands::applySymbols(const QString& text)
{
    // The keys built from these tokens must stay parallel to them, as elementsOf uses one index
    // for both.
    const std::vector<Tok> toks = tokens(text);
    if (toks.empty())
        return text;
    std::vector<QString> keys;
    for (const Tok& t : toks)
        keys.push_back(commandKey(t.word));
    bool found = false;
    const std::vector<Out> elements = elementsOf(toks, keys, found);
    // Rebuilding replaces the original whitespace with single spaces and drops what trails, so a
    // text without spoken symbols is returned untouched.
    return found ? joined(elements) : text;
}

// Joins runs of seven or more single digits separated by single spaces; shorter runs keep their
// spaces. A mark after a digit ends the run and is put back behind it, so "1 2 3 4 5 6 7." becomes
// "1234567.".
QString VoiceCommands::groupDigits(const QString& text)
{
    // Empty pieces are kept, so double spaces survive the final join, though an empty piece also
    // ends a run. Only the space character splits: a newline stays inside its piece.
    const QStringList pieces = text.split(QLatin1Char(' '));
    QStringList output;
    QStringList digits;
    QString pendingSuffix;
    // Writes out the collected run and resets it. With no digits it adds nothing, so it can be
    // called before any piece.
    const auto flush = [&] {
        if (digits.size() < 7) {
            if (!digits.isEmpty())
                output.append(digits.join(QLatin1Char(' ')) + pendingSuffix);
        } else {
            // Counted in digits, not UTF-16 units: a digit outside the BMP is one digit.
            QString joined = digits.join(QString());
            // Ten digits starting with 3 are split three, three and four: "3 3 3 1 2 3 4 5 6 7"
            // becomes "333 123 4567".
            if (digits.size() == 10 && digits.first() == QStringLiteral("3"))
                joined = digits.mid(0, 3).join(QString()) + QLatin1Char(' ') + digits.mid(3, 3).join(QString())
                    + QLatin1Char(' ') + digits.mid(6).join(QString());
            output.append(joined + pendingSuffix);
        }
        digits.clear();
        pendingSuffix.clear();
    };
    bool changed = false;
    for (const QString& piece : pieces) {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        while (begin < end && isTrimmedMark(piece.at(begin)))
            ++begin;
        while (end > begin && isTrimmedMark(piece.at(end - 1)))
            --end;
        const QString core = piece.mid(begin, end - begin);
        // The suffix is what follows the trimmed text in the piece itself, so a mark in front (",3") is not
        // mistaken for part of it; such a piece is no lone digit and stays as it is.
        const QString suffix = piece.mid(end);
        const bool loneDigit = begin == 0 && Text::graphemeCount(core) == 1 && Text::isNumber(core);
        if (loneDigit && suffix.isEmpty()) {
            digits.append(core);
            continue;
        }
        if (loneDigit) {
            digits.append(core);
            pendingSuffix = suffix;
            // Must come before flush(), which empties the list whose size is tested here.
            changed = changed || digits.size() >= 7;
            flush();
            continue;
        }
        // Any other piece ends the run, which has to be written before the piece to keep the
        // order.
        changed = changed || digits.size() >= 7;
        flush();
        output.append(piece);
    }
    // A run that reaches the end of the text has had no later piece to flush it.
    changed = changed || digits.size() >= 7;
    flush();
    if (!changed)
        return text;
    return output.join(QLatin1Char(' '));
}
