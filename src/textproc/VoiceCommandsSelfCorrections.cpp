// The self-correction part of VoiceCommands: words the speaker took back, and the cue that took them back.
#include "textproc/VoiceCommands.h"

#include "platform/Text.h"

#include <QSet>

namespace {

using Cue = QStringList;

QSet<QString> wordSet(const char* words)
{
    QSet<QString> s;
    for (const QString& w : QString::fromUtf8(words).split(QLatin1Char(' ')))
        s.insert(w);
    return s;
}

const std::vector<Cue>& immediateCues()
{
    static const std::vector<Cue> cues { { QStringLiteral("no"), QStringLiteral("aspetta") },
        { QStringLiteral("in"), QStringLiteral("realta") }, { QStringLiteral("no"), QStringLiteral("anzi") },
        { QStringLiteral("anzi"), QStringLiteral("no") }, { QStringLiteral("anzi") } };
    return cues;
}

const std::vector<Cue>& restartCues()
{
    static const std::vector<Cue> cues { { QStringLiteral("volevo"), QStringLiteral("dire") },
        { QStringLiteral("cioe"), QStringLiteral("no") }, { QStringLiteral("nel"), QStringLiteral("senso") },
        { QStringLiteral("i"), QStringLiteral("mean") }, { QStringLiteral("no"), QStringLiteral("aspetta") },
        { QStringLiteral("no"), QStringLiteral("anzi") }, { QStringLiteral("anzi"), QStringLiteral("no") },
        { QStringLiteral("anzi") }, { QStringLiteral("no") } };
    return cues;
}

bool isSpokenPunctuation(const QString& w)
{
    return w == QStringLiteral("virgola") || w == QStringLiteral("punto");
}

bool isHesitation(const QString& w)
{
    static const QSet<QString> set = wordSet("scherzo scusa ehm cioe");
    return set.contains(w);
}

bool isLeadInVerb(const QString& w)
{
    static const QSet<QString> set
        = wordSet("fai fa faccio facciamo metti mettiamo mettilo mettila diciamo dico make put say");
    return set.contains(w);
}

QString normalizedWord(const QString& word)
{
    return Text::foldDiacritics(VoiceCommands::commandKey(word));
}

bool endsSentence(const QString& word)
{
    return word.endsWith(QLatin1Char('.')) || word.endsWith(QLatin1Char('!')) || word.endsWith(QLatin1Char('?'));
}

class Scan {
public:
    explicit Scan(const QString& text)
        : toks(VoiceCommands::tokens(text))
    {
        for (const auto& t : toks)
            words.append(normalizedWord(t.word));
        removed.assign(toks.size(), false);
        keptLink.resize(toks.size());
        for (int i = 0; i < count(); ++i)
            keptLink[size_t(i)] = i;
    }

    int count() const { return int(toks.size()); }
    int nextKept(int p) const
    {
        for (int i = p + 1; i < count(); ++i)
            if (!removed[size_t(i)])
                return i;
        return -1;
    }
    // The last kept word before p. Removed words link to the word before them, and each walk shortens the
    // links it took, so taking back the same long sentence again and again never walks it again.
    int previousKept(int p) const
    {
        int kept = p - 1;
        while (kept >= 0 && keptLink[size_t(kept)] != kept)
            kept = keptLink[size_t(kept)];
        for (int i = p - 1; i >= 0 && keptLink[size_t(i)] != i;) {
            const int next = keptLink[size_t(i)];
            keptLink[size_t(i)] = kept;
            i = next;
        }
        return kept;
    }
    bool matches(const Cue& cue, int f) const
    {
        if (f + int(cue.size()) > count())
            return false;
        for (int i = 0; i < int(cue.size()); ++i)
            if (words.at(f + i) != cue.at(i))
                return false;
        return true;
    }
    QString kind(int p) const { return VoiceCommands::wordKind(words.at(p)); }
    bool capitalized(int p) const { return VoiceCommands::isCapitalizedMidSentence(p, toks, removed); }
    void remove(int from, int through, const std::vector<int>& also = {})
    {
        for (int i = from; i <= through; ++i)
            markRemoved(i);
        for (const int i : also)
            markRemoved(i);
        changed = true;
    }

    // Returns the position to continue at when something was deleted.
    std::optional<int> scratch(int f)
    {
        if (f + 1 >= count() || words.at(f) != QStringLiteral("scratch") || words.at(f + 1) != QStringLiteral("that"))
            return std::nullopt;
        int start = f;
        for (int p = previousKept(start); p >= 0 && !endsSentence(toks[size_t(p)].word); p = previousKept(start))
            start = p;
        remove(start, f + 1);
        return f + 2;
    }

    std::optional<int> immediate(int f)
    {
        for (const Cue& cue : immediateCues()) {
            if (!matches(cue, f))
                continue;
            std::vector<int> passed;
            int before = -1;
            for (int p = previousKept(f); p >= 0; p = previousKept(p)) {
                if (isSpokenPunctuation(words.at(p))) {
                    passed.push_back(p);
                    continue;
                }
                before = p;
                break;
            }
            if (before < 0)
                continue;
            const auto target = VoiceCommands::findCorrectionTarget(f + int(cue.size()), words, removed);
            if (!target)
                continue;
            const QString a = kind(before);
            if (a.isEmpty() || a != kind(target->position))
                continue;
            std::vector<int> also = target->skipped;
            also.insert(also.end(), passed.begin(), passed.end());
            also.push_back(before);
            remove(f, f + int(cue.size()) - 1, also);
            return target->position;
        }
        return std::nullopt;
    }

    std::optional<int> restart(int f, const Cue& cue, bool apology)
    {
        const auto target = VoiceCommands::findCorrectionTarget(f + int(cue.size()), words, removed);
        if (!target || words.at(target->position) == QStringLiteral("che"))
            return std::nullopt;
        const int t = target->position;
        const int after = nextKept(t);
        std::vector<int> earlier; // nearest first
        for (int p = previousKept(f); p >= 0 && earlier.size() < 6; p = previousKept(p))
            if (!isSpokenPunctuation(words.at(p)))
                earlier.push_back(p);
        int occurrence = -1; // index into earlier
        for (size_t i = 0; i < earlier.size() && occurrence < 0; ++i)
            if (words.at(earlier[i]) == words.at(t))
                occurrence = int(i);
        const int cueEnd = f + int(cue.size()) - 1;
        const auto deleteFrom = [&](int position) {
            remove(position, cueEnd, target->skipped);
            return t;
        };

        if (apology) {
            if (occurrence > 0 && after >= 0 && words.at(earlier[size_t(occurrence - 1)]) == words.at(after))
                return deleteFrom(earlier[size_t(occurrence)]);
            return std::nullopt;
        }

        // 1: the speaker repeats the start of the phrase and changes a value or a name further on.
        if (occurrence >= 0 && after >= 0) {
            const int from = earlier[size_t(occurrence)];
            int a = nextKept(from);
            if (a >= 0 && a < f) {
                int b = after;
                for (int pairs = 0; pairs < 5 && a >= 0 && b >= 0 && a < f; ++pairs) {
                    if (words.at(a) != words.at(b)) {
                        if (!VoiceCommands::isSuperlativePair(words.at(a), words.at(b))
                            && (capitalized(a) || capitalized(b) || !kind(a).isEmpty() || !kind(b).isEmpty()))
                            return deleteFrom(from);
                        break;
                    }
                    a = nextKept(a);
                    b = nextKept(b);
                }
            }
        }
        // 2: the word after the target was said before, after a different word.
        if (after >= 0) {
            for (size_t i = 0; i < earlier.size(); ++i) {
                if (words.at(earlier[i]) != words.at(after))
                    continue;
                if (i + 1 < earlier.size() && words.at(earlier[i + 1]) != words.at(t))
                    return deleteFrom(earlier[i + 1]);
                break;
            }
        }
        // 3: a value of the same kind replaces an earlier one.
        const QString targetKind = kind(t);
        if (!targetKind.isEmpty()) {
            for (size_t i = 0; i < earlier.size(); ++i) {
                if (kind(earlier[i]) != targetKind)
                    continue;
                if (after >= 0 || i == 0)
                    return deleteFrom(earlier[i]);
                if (!capitalized(t))
                    return std::nullopt;
                break;
            }
        }
        // 4: a name replaces an earlier name.
        if (capitalized(t) || (after >= 0 && capitalized(after))) {
            for (const int p : earlier)
                if (capitalized(p))
                    return deleteFrom(p);
        }
        return std::nullopt;
    }

    std::vector<VoiceCommands::Tok> toks;
    QStringList words;
    std::vector<bool> removed;
    bool changed = false;

private:
    void markRemoved(int i)
    {
        removed[size_t(i)] = true;
        keptLink[size_t(i)] = i - 1;
    }

    // Each word's link towards the kept word at or before it (itself while kept).
    mutable std::vector<int> keptLink;
};

} // namespace

std::optional<VoiceCommands::Target> VoiceCommands::findCorrectionTarget(
    int start, const QStringList& words, const std::vector<bool>& removed)
{
    std::vector<int> skipped;
    const int count = int(words.size());
    const auto nextKept = [&](int p) {
        for (int i = p + 1; i < count; ++i)
            if (!removed[size_t(i)])
                return i;
        return -1;
    };
    for (int p = start; p < count; ++p) {
        if (removed[size_t(p)])
            continue;
        const QString& w = words.at(p);
        if (isSpokenPunctuation(w)) {
            skipped.push_back(p);
            continue;
        }
        if (skipped.size() >= 2)
            return Target { p, skipped };
        if (isHesitation(w)) {
            skipped.push_back(p);
            continue;
        }
        if (isLeadInVerb(w) && p < count - 1) {
            const int next = nextKept(p);
            if (next < 0)
                return Target { p, skipped };
            if (!wordKind(words.at(next)).isEmpty()) {
                skipped.push_back(p);
                continue;
            }
        }
        return Target { p, skipped };
    }
    return std::nullopt;
}

bool VoiceCommands::isNumberWithUnit(const QString& word)
{
    const QStringList chars = Text::graphemes(word);
    if (chars.isEmpty() || !Text::isNumber(chars.first()))
        return false;
    qsizetype i = 0;
    while (i < chars.size()
        && (Text::isNumber(chars.at(i)) || chars.at(i) == QStringLiteral(":") || chars.at(i) == QStringLiteral(",")
            || chars.at(i) == QStringLiteral(".")))
        ++i;
    const qsizetype rest = chars.size() - i;
    if (rest < 1 || rest > 4)
        return false;
    for (; i < chars.size(); ++i)
        if (!Text::isLetter(chars.at(i)) && chars.at(i) != QStringLiteral("%") && chars.at(i) != QStringLiteral("°"))
            return false;
    return true;
}

QString VoiceCommands::wordKind(const QString& word)
{
    static const QSet<QString> days = wordSet("lunedi martedi mercoledi giovedi venerdi sabato domenica");
    static const QSet<QString> months
        = wordSet("gennaio febbraio marzo aprile maggio giugno luglio agosto settembre ottobre novembre dicembre");
    static const QSet<QString> times = wordSet(
        "oggi domani dopodomani ieri altroieri stamattina stasera stanotte stamane pomeriggio mattina sera notte");
    static const QSet<QString> numbers
        = wordSet("zero uno una due tre quattro cinque sei sette otto nove dieci undici dodici tredici quattordici "
                  "quindici sedici diciassette diciotto diciannove venti trenta quaranta cinquanta sessanta settanta "
                  "ottanta novanta cento mille mila");
    const QString w = Text::foldDiacritics(Text::toLower(word));
    if (days.contains(w))
        return QStringLiteral("day");
    if (months.contains(w))
        return QStringLiteral("month");
    if (times.contains(w))
        return QStringLiteral("time");
    if (numbers.contains(w))
        return QStringLiteral("num");
    const QStringList chars = Text::graphemes(w);
    bool hasNumber = false;
    bool onlyNumbers = !chars.isEmpty();
    for (const QString& c : chars) {
        hasNumber = hasNumber || Text::isNumber(c);
        onlyNumbers = onlyNumbers && (Text::isNumber(c) || c == QStringLiteral(":"));
    }
    if (hasNumber && onlyNumbers)
        return QStringLiteral("num");
    if (isNumberWithUnit(w))
        return QStringLiteral("num");
    return {};
}

bool VoiceCommands::isSuperlativePair(const QString& a, const QString& b)
{
    if (a == b)
        return false;
    static const QStringList endings { QStringLiteral("issimo"), QStringLiteral("issima"), QStringLiteral("issimi"),
        QStringLiteral("issime") };
    const auto check = [&](const QString& x, const QString& y) {
        for (const QString& ending : endings) {
            if (!y.endsWith(ending))
                continue;
            const QString stem = y.left(y.size() - ending.size());
            if (Text::graphemeCount(stem) < 3)
                continue;
            const qsizetype xLength = Text::graphemeCount(x);
            const QString shortened = xLength < 3 ? x : x.left(Text::utf16OffsetOfGrapheme(x, xLength - 1));
            if (stem.startsWith(shortened) || shortened.startsWith(stem))
                return true;
        }
        return false;
    };
    return check(a, b) || check(b, a);
}

bool VoiceCommands::isCapitalizedMidSentence(
    int position, const std::vector<Tok>& tokens, const std::vector<bool>& removed)
{
    if (position <= 0 || position >= int(tokens.size()))
        return false;
    const Tok& tok = tokens[size_t(position)];
    const QString& word = tok.word;
    if (word.isEmpty() || !Text::isUppercase(word.left(Text::utf16OffsetOfGrapheme(word, 1)))
        || tok.ws.contains(QLatin1Char('\n')))
        return false;
    int j = position;
    while (j >= 1 && removed[size_t(j)])
        --j;
    if (j < 1)
        return false;
    return !endsSentence(tokens[size_t(j - 1)].word);
}

QString VoiceCommands::applySelfCorrections(const QString& text)
{
    Scan scan(text);
    if (scan.count() < 2)
        return text;
    for (int f = 0; f < scan.count();) {
        if (scan.removed[size_t(f)]) {
            ++f;
            continue;
        }
        std::optional<int> next = scan.scratch(f);
        if (!next)
            next = scan.immediate(f);
        for (const Cue& cue : restartCues()) {
            if (next)
                break;
            if (scan.matches(cue, f))
                next = scan.restart(f, cue, false);
        }
        if (!next && scan.matches({ QStringLiteral("scusa") }, f))
            next = scan.restart(f, { QStringLiteral("scusa") }, true);
        f = next ? *next : f + 1;
    }
    if (!scan.changed)
        return text;
    QString out;
    bool first = true;
    for (int i = 0; i < scan.count(); ++i) {
        if (scan.removed[size_t(i)])
            continue;
        const auto& tok = scan.toks[size_t(i)];
        if (!first)
            out += tok.ws.isEmpty() ? QStringLiteral(" ") : tok.ws;
        out += tok.word;
        first = false;
    }
    return out;
}
