/*
 * Replaces a word by its sound-alike when the other words of the text hint more strongly at the
 * latter. The text is cut at spaces, hints are counted over lowered words without edge
 * punctuation, and each word of a pair is then weighed against those counts. Distance does not
 * matter, and a repeated hint counts each time.
 */
#include "textproc/HomophoneResolver.h"

#include "platform/Text.h"

#include <QStringList>

namespace {

bool isEdgePunctuation(QChar c)
{
    static const QString set = QStringLiteral(".,;:!?()\"\u00AB\u00BB");
    return set.contains(c);
}

// Only the ends are stripped: «cloud», becomes cloud, marks inside a word stay, and a token of
// nothing but marks becomes empty.
QString stripEdges(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isEdgePunctuation(text.at(begin)))
        ++begin;
    while (end > begin && isEdgePunctuation(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QSet<QString> hints(const char* words)
{
    QSet<QString> s;
    for (const QString& w : QString::fromUtf8(words).split(QLatin1Char(' ')))
        s.insert(w);
    return s;
}

} // namespace

const std::vector<HomophoneResolver::Pair>& HomophoneResolver::pairs()
{
    // Hints must be lower-case, as they are compared with lowered words. Adjacent literals are
    // joined, so a piece followed by another needs its trailing space, or two hints would fuse
    // into one.
    static const std::vector<Pair> table {
        { QStringLiteral("cloud"), QStringLiteral("Claude"),
            hints("server deploy deployment storage aws azure gcp infrastruttura istanza bucket hosting kubernetes "
                  "docker "
                  "container provider cdn"),
            hints("chiedi chiesto chiedo prompt assistente modello rispondi risposto genera generato anthropic opus "
                  "sonnet "
                  "chatbot llm agente") },
    };
    return table;
}

QString HomophoneResolver::resolve(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Empty parts are kept, so joining the tokens again restores runs of spaces exactly.
    QStringList tokens = text.split(QLatin1Char(' '));
    QStringList words;
    words.reserve(tokens.size());
    for (const QString& t : tokens)
        words.append(stripEdges(Text::toLower(t)));
    // The hint counts of the whole text, once per pair: a position's count is the total less its own word,
    // so a text full of pair words stays linear.
    const std::vector<Pair>& table = pairs();
    std::vector<std::pair<int, int>> totals;
    totals.reserve(table.size());
    for (const Pair& pair : table) {
        int l = 0;
        int r = 0;
        for (const QString& w : words) {
            l += pair.leftHints.contains(w) ? 1 : 0;
            r += pair.rightHints.contains(w) ? 1 : 0;
        }
        totals.emplace_back(l, r);
    }
    bool changed = false;
    for (qsizetype j = 0; j < tokens.size(); ++j) {
        for (size_t p = 0; p < table.size(); ++p) {
            const Pair& pair = table[p];
            const bool isLeft = words.at(j) == Text::toLower(pair.left);
            const bool isRight = words.at(j) == Text::toLower(pair.right);
            if (!isLeft && !isRight)
                continue;
            const int l = totals[p].first - (pair.leftHints.contains(words.at(j)) ? 1 : 0);
            const int r = totals[p].second - (pair.rightHints.contains(words.at(j)) ? 1 : 0);
            // A tie, including no hints at all, changes nothing, and a word already on the winning
            // side keeps its written case. In "chiedi al cloud" the counts are 0 and 1, so the
            // token becomes the right word.
            if (l == r || (l > r && isLeft) || (r > l && isRight))
                continue;
            const QString& target = l > r ? pair.left : pair.right;
            const QString& token = tokens.at(j);
            // The edges are measured again on the token as written, since lowering may change its
            // length; its punctuation is put back around the new word.
            qsizetype begin = 0;
            qsizetype end = token.size();
            while (begin < end && isEdgePunctuation(token.at(begin)))
                ++begin;
            while (end > begin && isEdgePunctuation(token.at(end - 1)))
                --end;
            tokens[j] = token.left(begin) + target + token.mid(end);
            changed = true;
            // The position is settled. words and totals keep the original text, so a replacement
            // does not influence later ones.
            break;
        }
    }
    return changed ? tokens.join(QLatin1Char(' ')) : text;
}
