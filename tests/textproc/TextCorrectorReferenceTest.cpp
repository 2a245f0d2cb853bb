// correct() and classify() indexed and bounded for speed must answer exactly as the plain step-by-step
// algorithm: this file holds that plain algorithm and compares the two on random texts and dictionaries.
#include "textproc/TextCorrector.h"

#include "TestPrinters.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Tier = TextCorrector::ReplacementTier;

// Looks at the first grapheme rather than the first code unit, so a capital followed by a
// combining accent is judged as one character. The empty test must come first, because first()
// needs a non-empty list.
bool startsUpper(const QString& s)
{
    return !s.isEmpty() && Text::isUppercase(Text::graphemes(s).first());
}

// Decides whether the words may be replaced by the term, and on which grounds; no value means they
// stay. The order of the checks is part of the result: equal letters are settled first, then the
// limits on distance, then unknown words, and the two stricter rules for known words come last. A
// lower score is better.
std::optional<TextCorrector::Classification> plainClassify(const QStringList& words, const QString& term, bool isAuto,
    bool code, const TextCorrector::WordPredicate& valid, double threshold)
{
    // Without a predicate no word counts as known, so ordinary words become open to replacement
    // too.
    const auto ok = [&](const QString& w) { return valid && valid(w); };
    // The keys are joined without a space, so "open ai" and "OpenAI" both compare as "openai".
    QString spanKey;
    for (const QString& w : words)
        spanKey += TextCorrector::normalizedKey(w);
    const QString termKey = TextCorrector::normalizedKey(term);
    if (Text::graphemeCount(termKey) <= 2 || spanKey.isEmpty())
        return std::nullopt;
    const double d = TextCorrector::normalizedDistance(spanKey, termKey);
    // The letters are the same and just the spacing or the capitals differ. Several words are
    // joined into the term, but a single word that is known, or any single word in code, keeps its
    // spelling: with "milano" in the word list, "Milano" does not replace it.
    if (d == 0) {
        if (words.size() > 1)
            return TextCorrector::Classification { Tier::identity, 0 };
        if (code || ok(spanKey))
            return std::nullopt;
        return TextCorrector::Classification { Tier::identity, 0 };
    }
    // 0.45 is a ceiling that holds even when the caller's threshold is 0.5. Words that all have
    // capitals get the tighter 0.2.
    if (d > 0.45 || (d > 0.2 && TextCorrector::allCapitalized(words)))
        return std::nullopt;
    // A term in the automatic set that has a capital, or words that are all capitalized, can get
    // no further than the identity case above.
    if (isAuto && (startsUpper(term) || TextCorrector::allCapitalized(words) || words.isEmpty()))
        return std::nullopt;
    // The first unknown word of two or more characters settles the matter for all the words:
    // either the score is within the threshold or there is no replacement. It does not go on to
    // the rules for known words.
    for (const QString& w : words) {
        if (Text::graphemeCount(TextCorrector::normalizedKey(w)) < 2 || ok(w))
            continue;
        // The phonetic distance can only lower the score, and automatic terms do not get that
        // help.
        const double score = isAuto ? d
                                    : std::min(d,
                                        TextCorrector::normalizedDistance(
                                            TextCorrector::phoneticKey(spanKey), TextCorrector::phoneticKey(termKey)));
        if (score <= threshold)
            return TextCorrector::Classification { Tier::nonWord, score };
        return std::nullopt;
    }
    // From here on, the words are known or a single character long. Replacing those takes stronger
    // evidence, and automatic terms may not do it at all.
    if (isAuto)
        return std::nullopt;
    // One function word in the span is enough to refuse. Accents are folded first, so "è" is
    // looked up as "e".
    for (const QString& w : words)
        if (TextCorrector::isFunctionWord(Text::foldDiacritics(TextCorrector::normalizedKey(w))))
            return std::nullopt;
    // Known words that together are not a known word may be a single-word term heard in pieces.
    // The term must have no space, and at most a quarter of it may differ.
    if (words.size() >= 2 && !term.contains(QLatin1Char(' ')) && !ok(spanKey) && d <= 0.25)
        return TextCorrector::Classification { Tier::fusion, d };
    // The last chance for known words: a key of five or more characters, at most 0.2 away, that
    // also has the same phonetic key. The score stays the character distance, not the phonetic
    // one.
    if (Text::graphemeCount(spanKey) >= 5 && d <= 0.2
        && TextCorrector::phoneticKey(spanKey) == TextCorrector::phoneticKey(termKey))
        return TextCorrector::Classification { Tier::nearMiss, d };
    return std::nullopt;
}

// The reference for correct(). It splits the text into tokens, lists the spans of one to three
// words that may be replaced, collects a candidate for each span and term that fit, takes the
// candidates from best to worst without overlap, and rebuilds the text. With no terms, tokens or
// candidates the text is returned as it came.
QString plainCorrect(const QString& text, const QStringList& dictionary, const QSet<QString>& autoTerms,
    const TextCorrector::WordPredicate& valid, bool code, double threshold)
{
    if (dictionary.isEmpty())
        return text;
    const auto tokenized = TextCorrector::tokenize(text);
    const auto& t = tokenized.tokens;
    if (t.empty())
        return text;
    const int n = int(t.size());
    std::vector<TextCorrector::WordParts> parts;
    std::vector<QString> keys;
    // Marks the words that open a sentence, where a capital says nothing about the word being a
    // name.
    std::vector<bool> start(size_t(n), false);
    for (const auto& token : t) {
        parts.push_back(TextCorrector::splitPunctuation(token.word));
        keys.push_back(TextCorrector::normalizedKey(parts.back().core));
    }
    for (int k = 0; k < n; ++k) {
        if (k == 0 || Text::containsLineBreak(t[size_t(k)].ws)) {
            start[size_t(k)] = true;
            continue;
        }
        const auto& p = parts[size_t(k - 1)];
        // A token made of punctuation alone has no core and keeps its marks in the prefix, so that
        // is where a full stop or colon has to be looked for.
        const QString mark = p.core.isEmpty() ? p.prefix : p.suffix;
        start[size_t(k)] = mark.contains('.') || mark.contains('!') || mark.contains('?') || mark.contains(':');
    }
    // The spans a term may replace, in order of start and length: what makes one a span does not depend on
    // the term, so it is worked out once.
    struct Span {
        int start;
        int len;
        QStringList words;
        QString key;
        // Counted in graphemes of the joined key, the same measure used for the terms.
        qsizetype length;
    };
    std::vector<Span> spans;
    for (int s = 0; s < n; ++s) {
        for (int len = 1; len <= 3 && s + len <= n; ++len) {
            // Punctuation may stand before the first word and after the last, where it is kept,
            // but not between words: "(open ai)" is a span and "open, ai" is not. A word with a
            // digit, such as "gpt4", or with an empty key also rules the span out.
            bool clean = true;
            for (int i = s; i < s + len; ++i) {
                const QStringList chars = Text::graphemes(parts[size_t(i)].core);
                const bool hasDigit
                    = std::any_of(chars.begin(), chars.end(), [](const QString& g) { return Text::isNumber(g); });
                if ((i > s && !parts[size_t(i)].prefix.isEmpty())
                    || (i < s + len - 1 && !parts[size_t(i)].suffix.isEmpty()) || keys[size_t(i)].isEmpty() || hasDigit)
                    clean = false;
            }
            if (!clean)
                continue;
            // Words of one phrase must agree on capitals. In the middle of a sentence "Open ai" is
            // refused, while at its start the capital of "Open" is left out of the comparison and
            // the span is accepted.
            if (len > 1) {
                std::vector<bool> caps;
                for (int i = s; i < s + len; ++i) {
                    const bool up = startsUpper(parts[size_t(i)].core);
                    if (i == s && up && start[size_t(i)])
                        continue;
                    caps.push_back(up);
                }
                if (!caps.empty() && std::any_of(caps.begin(), caps.end(), [](bool b) { return b; })
                    && !std::all_of(caps.begin(), caps.end(), [](bool b) { return b; }))
                    continue;
            }
            Span span { s, len, {}, {}, 0 };
            for (int i = s; i < s + len; ++i) {
                span.key += keys[size_t(i)];
                span.words.append(parts[size_t(i)].core);
            }
            span.length = Text::graphemeCount(span.key);
            // Applies to single words: "ab" is too short to be a span, but "a", "b" and "c"
            // together have a key of three characters and can still become "Abc".
            if (len == 1 && span.length <= 2)
                continue;
            spans.push_back(std::move(span));
        }
    }
    std::vector<TextCorrector::Candidate> candidates;
    for (const QString& term : dictionary) {
        const qsizetype termLength = Text::graphemeCount(TextCorrector::normalizedKey(term));
        if (termLength < 3)
            continue;
        for (const Span& span : spans) {
            // With keys of 10 and 6 characters the gap is 4/10 = 0.4, beyond a threshold of 0.34.
            // This is a rule and not just a shortcut: the phonetic score might still have been low
            // enough, so dropping the check could change results.
            if (double(std::abs(span.length - termLength)) / double(std::max(span.length, termLength)) > threshold)
                continue;
            // Text that already is the term becomes a candidate with the best score, skipping the
            // word list and the code rule. It replaces the words by themselves, but it also claims
            // them, so a worse term cannot take part of the phrase.
            if (Text::nfc(span.words.join(' ')) == Text::nfc(term)) {
                candidates.push_back({ span.start, span.len, term, 0, Tier::identity });
                continue;
            }
            // The lookup is in lower case, so the set of automatic terms has to be given in lower
            // case.
            if (const auto c
                = plainClassify(span.words, term, autoTerms.contains(term.toLower()), code, valid, threshold))
                candidates.push_back({ span.start, span.len, term, c->score, c->tier });
        }
    }
    if (candidates.empty())
        return text;
    // The best score goes first, then the longer span, then the earlier one. Candidates still
    // equal keep the order they were added in, which is dictionary order because the outer loop
    // runs over the terms; an unstable sort would lose that.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        if (a.score != b.score)
            return a.score < b.score;
        if (a.len != b.len)
            return a.len > b.len;
        return a.start < b.start;
    });
    // Holds pointers into the candidates, which must not grow or be reordered after this point.
    std::vector<const TextCorrector::Candidate*> at(size_t(n), nullptr);
    std::vector<bool> taken(size_t(n), false);
    // Greedy choice: a candidate is dropped as soon as one of its words belongs to a better one,
    // and it is not shortened to fit.
    for (const auto& c : candidates) {
        bool free = true;
        for (int i = c.start; i < c.start + c.len; ++i)
            free = free && !taken[size_t(i)];
        if (!free)
            continue;
        for (int i = c.start; i < c.start + c.len; ++i)
            taken[size_t(i)] = true;
        at[size_t(c.start)] = &c;
    }
    QString out;
    for (int k = 0; k < n;) {
        if (const auto* c = at[size_t(k)]) {
            // The whitespace before the span, the opening marks of its first word and the closing
            // marks of its last survive, while the spacing inside it goes: "(open  ai)," gives
            // "(OpenAI),".
            out += t[size_t(k)].ws + parts[size_t(k)].prefix + c->term + parts[size_t(k + c->len - 1)].suffix;
            k += c->len;
        } else {
            out += t[size_t(k)].ws + t[size_t(k)].word;
            ++k;
        }
    }
    return out + tokenized.trailing;
}

// Includes terms with a space, with accents, and with ß and İ, whose change of case is not one
// letter for one.
const QStringList kTerms { "OpenAI", "Kubernetes", "Qdrant", "GitHub", "Anthropic", "Caffè Bar", "Straße", "Milano",
    "Philippe", "Smythe", "Node Js", "Figma", "Postgres", "Claude", "İzmir", "Ollama" };
// Besides misspellings and split halves of the terms, there are pieces that steer the span rules:
// brackets and commas, sentence ends ("ai.", "Ai:"), a digit, a line break and a lone dash.
const QStringList kWords { "open", "ai", "openai", "kubernetis", "kubernetes", "qdrnt", "qdrant", "git", "hub",
    "githab", "antropic", "anthropik", "caffe", "bar", "caffè", "strasse", "milanno", "milano", "Milano", "filip",
    "philip", "smith", "smit", "node", "js", "figma", "fig", "ma", "postgress", "post", "gres", "cloud", "clod", "la",
    "il", "the", "di", "Open", "AI", "Git", "Hub", "izmir", "olama", "lama", "O'llama", "(open", "ai)", "ai,", "ai.",
    "Ai:", "gpt4", "\n", "—" };

} // namespace

TEST(TextCorrectorReference, IndexedCorrectionAnswersAsThePlainAlgorithm)
{
    // A fixed seed repeats the same cases on each run with the same standard library. Adding,
    // removing or moving a draw changes all the cases after it.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<qsizetype> word(0, kWords.size() - 1);
    std::uniform_int_distribution<qsizetype> term(0, kTerms.size() - 1);
    std::uniform_int_distribution<int> length(1, 14);
    std::uniform_int_distribution<int> coin(0, 3);
    const QSet<QString> known { "open", "ai", "git", "hub", "bar", "la", "il", "the", "di", "fig", "ma", "post", "node",
        "js", "cloud", "lama", "smith", "milano", "philip" };
    // Lowers the word first, so "Open" and "open" get the same verdict.
    const TextCorrector::WordPredicate valid = [&known](const QString& w) { return known.contains(w.toLower()); };
    int changed = 0;
    for (int i = 0; i < 1500; ++i) {
        QStringList pieces;
        const int count = length(rng);
        for (int k = 0; k < count; ++k)
            pieces.append(kWords.at(word(rng)));
        // One text in four is joined with double spaces, to check that whitespace outside the
        // replacements is kept.
        const QString text = pieces.join(coin(rng) == 0 ? QStringLiteral("  ") : QStringLiteral(" "));
        QStringList dictionary;
        // Gives 1, 4, 7 or 10 terms. They are drawn with repetition, so the same term can be
        // listed twice.
        const int terms = 1 + coin(rng) * 3;
        for (int k = 0; k < terms; ++k)
            dictionary.append(kTerms.at(term(rng)));
        QSet<QString> autoTerms;
        if (coin(rng) == 0)
            autoTerms.insert(dictionary.first().toLower());
        const bool code = coin(rng) == 0;
        const bool withPredicate = coin(rng) != 0;
        // 0.5 lies above the fixed ceiling of 0.45, so in those cases the ceiling decides and not
        // the threshold.
        const double threshold = coin(rng) == 0 ? 0.5 : 0.34;
        SCOPED_TRACE(text.toStdString() + " | " + dictionary.join(',').toStdString());
        const QString expected
            = plainCorrect(text, dictionary, autoTerms, withPredicate ? valid : nullptr, code, threshold);
        // Stops at the first difference; the trace then shows the text and dictionary that caused
        // it.
        ASSERT_EQ(TextCorrector::correct(text, dictionary, autoTerms, withPredicate ? valid : nullptr, code, threshold),
            expected);
        changed += expected != text ? 1 : 0;
    }
    EXPECT_GT(changed, 300) << "the random cases must exercise replacements, not only unchanged texts";
}

TEST(TextCorrectorReference, ClassifyAnswersAsThePlainAlgorithm)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<qsizetype> word(0, kWords.size() - 1);
    std::uniform_int_distribution<qsizetype> term(0, kTerms.size() - 1);
    std::uniform_int_distribution<int> count(1, 3);
    std::uniform_int_distribution<int> coin(0, 1);
    // An arbitrary rule by length: it yields both verdicts for the sample words without a list to
    // maintain.
    const TextCorrector::WordPredicate valid = [](const QString& w) { return w.size() % 2 == 0; };
    for (int i = 0; i < 3000; ++i) {
        QStringList words;
        // Takes just the core, as correct() would pass it. For pieces that are all punctuation the
        // core can be empty, so empty words are exercised as well.
        for (int k = count(rng); k > 0; --k)
            words.append(TextCorrector::splitPunctuation(kWords.at(word(rng))).core);
        const QString t = kTerms.at(term(rng));
        const bool isAuto = coin(rng);
        const bool code = coin(rng);
        SCOPED_TRACE(words.join(' ').toStdString() + " | " + t.toStdString());
        const auto fast = TextCorrector::classify(words, t, isAuto, code, valid, 0.34);
        const auto plain = plainClassify(words, t, isAuto, code, valid, 0.34);
        // Must hold before the values are compared, since the block below reads both of them.
        ASSERT_EQ(fast.has_value(), plain.has_value());
        if (fast) {
            ASSERT_EQ(fast->tier, plain->tier);
            ASSERT_DOUBLE_EQ(fast->score, plain->score);
        }
    }
}

// Terms a letter or two away from invented words the word list rejects, texts that repeat their phrases, and
// thresholds on both sides of the non-word bound: the pairs the index skips by their bounds and the phrases it
// classifies once for all their places.
TEST(TextCorrectorReference, NearMissTermsAnswerAsThePlainAlgorithm)
{
    std::mt19937 rng(4321);
    const QStringList syllables { "ka", "ri", "to", "ne", "lu", "ve", "zo", "ban", "ter", "thy", "è" };
    std::uniform_int_distribution<qsizetype> syllable(0, syllables.size() - 1);
    std::uniform_int_distribution<int> syllableCount(1, 4);
    std::uniform_int_distribution<int> letter(0, 25);
    std::uniform_int_distribution<int> coin(0, 3);
    const auto invent = [&] {
        QString word;
        for (int k = syllableCount(rng); k > 0; --k)
            word += syllables.at(syllable(rng));
        return word;
    };
    // Overwrites one or two letters: a coin of 0 or 1 gives one, 2 or 3 gives two. The new letter
    // may equal the old one, so some words come out unchanged. The length stays the same.
    const auto misspell = [&](QString word) {
        for (int k = 1 + coin(rng) / 2; k > 0 && !word.isEmpty(); --k) {
            std::uniform_int_distribution<qsizetype> at(0, word.size() - 1);
            word[at(rng)] = QChar(u'a' + letter(rng));
        }
        return word;
    };
    // Three short syllables are the whole word list, so nearly all invented words are unknown and
    // take the non-word path.
    const QSet<QString> known { "ka", "to", "ne" };
    const TextCorrector::WordPredicate valid = [&known](const QString& w) { return known.contains(w.toLower()); };
    const std::vector<double> thresholds { 0.15, 0.34, 0.5 };
    int changed = 0;
    for (int i = 0; i < 600; ++i) {
        // Six words feed both the text and the dictionary, which makes phrases recur and puts
        // terms close to them.
        QStringList pool;
        for (int k = 0; k < 6; ++k)
            pool.append(invent());
        std::uniform_int_distribution<qsizetype> pick(0, pool.size() - 1);
        QStringList pieces;
        // The limit is drawn again at each pass, so a text has between 4 and 16 words and shorter
        // ones are more frequent. Moving the draw out of the loop would change the random
        // sequence.
        for (int k = 0; k < 4 + coin(rng) * 4; ++k)
            pieces.append(
                coin(rng) == 0 ? pool.at(pick(rng)).toUpper().left(1) + pool.at(pick(rng)).mid(1) : pool.at(pick(rng)));
        const QString text = pieces.join(QLatin1Char(' '));
        QStringList dictionary;
        for (int k = 0; k < 2 + coin(rng) * 3; ++k) {
            QString term = coin(rng) == 0 ? pool.at(pick(rng)) : misspell(pool.at(pick(rng)));
            // One term in four gets a second part, mostly glued on and at times after a space, so
            // that spans of two words meet terms written both ways.
            if (coin(rng) == 0)
                term += (coin(rng) == 0 ? QStringLiteral(" ") : QString()) + misspell(pool.at(pick(rng)));
            // Writing to the first character needs a non-empty term. That holds here because
            // invent() uses at least one syllable and misspell() keeps the length.
            if (coin(rng) != 0)
                term[0] = term[0].toUpper();
            dictionary.append(term);
        }
        QSet<QString> autoTerms;
        if (coin(rng) == 0)
            autoTerms.insert(dictionary.first().toLower());
        const bool code = coin(rng) == 0;
        // Four coin values over three thresholds: 0 and 3 both pick 0.15, so the strictest one is
        // used about half the time.
        const double threshold = thresholds[size_t(coin(rng)) % thresholds.size()];
        SCOPED_TRACE(
            text.toStdString() + " | " + dictionary.join(',').toStdString() + " | " + std::to_string(threshold));
        const QString expected = plainCorrect(text, dictionary, autoTerms, valid, code, threshold);
        ASSERT_EQ(TextCorrector::correct(text, dictionary, autoTerms, valid, code, threshold), expected);
        changed += expected != text ? 1 : 0;
    }
    EXPECT_GT(changed, 150) << "the random cases must exercise replacements, not only unchanged texts";
}

// Dictionaries of hundreds of terms near the dictated words, in several scripts, with accents, capitals and keys
// of every length up to past 64 characters: the pairs the index rules out by their neighbouring characters are
// exactly those the plain algorithm finds no replacement for.
TEST(TextCorrectorReference, LargeDictionariesInEveryScriptAnswerAsThePlainAlgorithm)
{
    // Sixteen syllables of up to six letters give keys of up to 96 characters, well past 64.
    // Japanese syllables are single characters without case, so there the capitals change nothing.
    const struct {
        const char* name;
        QStringList syllables;
        int maxSyllables;
    } scripts[] {
        { "latin", { "ka", "ri", "to", "ne", "lu", "ban", "ter", "thy", "qui" }, 4 },
        { "accents", { "cà", "rè", "tò", "né", "lü", "ßa", "øn", "çi", "ñe" }, 4 },
        { "cyrillic", { "ка", "ри", "то", "не", "лю", "бан", "тер", "щи" }, 4 },
        { "greek", { "κα", "ρι", "το", "νε", "λυ", "ζω", "θη" }, 4 },
        { "japanese", { "か", "り", "と", "ね", "る", "ば", "て", "き" }, 5 },
        { "long keys", { "kari", "tone", "luve", "zoban", "terqui" }, 16 },
    };
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> coin(0, 3);
    const std::vector<double> thresholds { 0.15, 0.34, 0.5 };
    int changed = 0;
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        std::uniform_int_distribution<qsizetype> syllable(0, script.syllables.size() - 1);
        std::uniform_int_distribution<int> count(1, script.maxSyllables);
        const auto invent = [&] {
            QString word;
            for (int k = count(rng); k > 0; --k)
                word += script.syllables.at(syllable(rng));
            return word;
        };
        // One letter of the script's own changed, dropped or doubled.
        const auto misspell = [&](QString word) {
            // Needs a non-empty word, or the range would be invalid; the pool words passed in have
            // at least one syllable.
            std::uniform_int_distribution<qsizetype> at(0, word.size() - 1);
            const qsizetype i = at(rng);
            switch (coin(rng)) {
            case 0:
                // Can leave an empty string when the word is a single character, such as a
                // one-syllable Japanese word.
                word.remove(i, 1);
                break;
            case 1:
                word.insert(i, word.at(i));
                break;
            // Two of the four coin values land here, so half the edits are replacements.
            default:
                word[i] = script.syllables.at(syllable(rng)).at(0);
            }
            return word;
        };
        QSet<QString> known;
        for (int round = 0; round < 12; ++round) {
            QStringList pool;
            for (int k = 0; k < 40; ++k)
                pool.append(invent());
            // Two known words per round keep the rules for known words in play while most of the
            // text stays unknown.
            known = { pool.at(0), pool.at(1) };
            // Compares the word as written, so a known word given a capital reads as unknown.
            const TextCorrector::WordPredicate valid = [&known](const QString& w) { return known.contains(w); };
            std::uniform_int_distribution<qsizetype> pick(0, pool.size() - 1);
            QStringList dictionary;
            // 300 terms from 40 words put many near-equal terms in competition for the same place.
            for (int k = 0; k < 300; ++k) {
                QString term = coin(rng) == 0 ? pool.at(pick(rng)) : misspell(pool.at(pick(rng)));
                if (coin(rng) == 0)
                    term += (coin(rng) == 0 ? QStringLiteral(" ") : QString()) + pool.at(pick(rng));
                // left(1) and mid(1) accept an empty term, which misspell() can produce; indexing
                // the first character would not.
                if (coin(rng) != 0)
                    term = Text::toUpper(term.left(1)) + term.mid(1);
                dictionary.append(term);
            }
            QStringList pieces;
            for (int k = 0; k < 30; ++k) {
                QString word = coin(rng) == 0 ? misspell(pool.at(pick(rng))) : pool.at(pick(rng));
                if (coin(rng) == 0)
                    word = Text::toUpper(word.left(1)) + word.mid(1);
                pieces.append(word);
            }
            const QString text = pieces.join(QLatin1Char(' '));
            QSet<QString> autoTerms;
            // Lower case, as the lookup in plainCorrect() expects.
            if (coin(rng) == 0)
                autoTerms.insert(Text::toLower(dictionary.at(3)));
            // Follows the round number, so in each script the three thresholds get four rounds
            // apiece.
            const double threshold = thresholds[size_t(round) % thresholds.size()];
            SCOPED_TRACE(text.toStdString() + " | " + std::to_string(threshold));
            const QString expected = plainCorrect(text, dictionary, autoTerms, valid, false, threshold);
            ASSERT_EQ(TextCorrector::correct(text, dictionary, autoTerms, valid, false, threshold), expected);
            changed += expected != text ? 1 : 0;
        }
    }
    // Out of 6 scripts with 12 rounds each, 72 texts in all.
    EXPECT_GT(changed, 40) << "the cases must exercise replacements, not only unchanged texts";
}

// Two terms at the same distance from one word: the one the dictionary lists first wins, whatever their lengths.
TEST(TextCorrectorReference, EqualScoresGoToTheTermListedFirst)
{
    // Both terms are one edit from "kubernetis" with ten characters as the longer length, so both
    // score 1/10. Swapping the list must swap the winner.
    const struct {
        const char* name;
        QStringList dictionary;
        QString expected;
    } cases[] {
        { "longer first", { "Kubernetiz", "Kubernets" }, "deploy su Kubernetiz" },
        { "shorter first", { "Kubernets", "Kubernetiz" }, "deploy su Kubernets" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("deploy su kubernetis");
        // The plain algorithm is held to the literal as well, so an error shared by both sides
        // cannot pass as agreement.
        EXPECT_EQ(plainCorrect(text, c.dictionary, {}, nullptr, false, 0.34), c.expected);
        EXPECT_EQ(TextCorrector::correct(text, c.dictionary, {}, nullptr, false, 0.34), c.expected);
    }
}

// Several terms one edit away from the same words: equal scores found at other key lengths, through the phonetic
// keys or the characters, in several scripts and with capitals, must still go to the term listed first, and a
// better term listed late must still beat them.
TEST(TextCorrectorReference, EqualAndBetterScoresAcrossLengthsAnswerAsThePlainAlgorithm)
{
    // The short words try the edge of the threshold: one edit in "kar" can cost 1/3, which is
    // within 0.34 but not within 0.15.
    const struct {
        const char* name;
        QStringList words;
        QString letters;
    } scripts[] {
        { "latin", { "karitone", "lubanter", "zoveka", "quiter", "tonnerri", "kathyne" }, "abcdefghiklmnoprstuvz" },
        { "accents", { "càrètò", "lübançi", "ñeøncà", "ßarèné" }, "àèòüçñøßae" },
        { "cyrillic", { "карито", "любанте", "щитонер" }, "абвгдежзиклмнопрстуфхцчшщ" },
        { "greek", { "καριτο", "λυζωθη", "θηρικα" }, "αβγδεζηθικλμνξοπρστυφχψω" },
        { "short", { "kar", "tone", "lub" }, "abcdeklnortu" },
    };
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> coin(0, 3);
    const std::vector<double> thresholds { 0.15, 0.34, 0.5 };
    int changed = 0;
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        std::uniform_int_distribution<qsizetype> letter(0, script.letters.size() - 1);
        std::uniform_int_distribution<qsizetype> pick(0, script.words.size() - 1);
        // One edit of each kind, and now and then two.
        const auto edit = [&](QString word) {
            // One term in four gets two edits.
            for (int edits = coin(rng) == 0 ? 2 : 1; edits > 0; --edits) {
                // Built again for each edit, because the one before may have changed the length.
                // The shortest word has three letters and at most two are removed, so the range
                // stays valid.
                std::uniform_int_distribution<qsizetype> at(0, word.size() - 1);
                const qsizetype i = at(rng);
                switch (coin(rng)) {
                case 0:
                    word.remove(i, 1);
                    break;
                case 1:
                    word.insert(i, script.letters.at(letter(rng)));
                    break;
                case 2:
                    word.insert(i, word.at(i)); // a doubled letter: the same phonetic key
                    break;
                default:
                    word[i] = script.letters.at(letter(rng));
                }
            }
            return word;
        };
        for (int round = 0; round < 60; ++round) {
            QStringList dictionary;
            // The limit is drawn anew at each pass: at least 4 terms and at most 22.
            for (int k = 0; k < 4 + coin(rng) * 6; ++k) {
                QString term = edit(script.words.at(pick(rng)));
                if (coin(rng) == 0)
                    term += (coin(rng) == 0 ? QStringLiteral(" ") : QString()) + script.words.at(pick(rng));
                if (coin(rng) != 0)
                    term = Text::toUpper(term.left(1)) + term.mid(1);
                dictionary.append(term);
            }
            // Goes last in the list, where it cannot win a tie over the same words and has to beat
            // the earlier terms by its score.
            if (coin(rng) == 0)
                dictionary.append(
                    Text::toUpper(script.words.at(pick(rng)).left(1)) + script.words.at(pick(rng)).mid(1));
            QStringList pieces;
            for (int k = 0; k < 3 + coin(rng) * 3; ++k) {
                QString word = script.words.at(pick(rng));
                if (coin(rng) == 0)
                    word = Text::toUpper(word.left(1)) + word.mid(1);
                pieces.append(word);
            }
            const QString text = pieces.join(QLatin1Char(' '));
            // Just the first word of the script is known, so the same text tries both the non-word
            // path and the rules for known words.
            const QSet<QString> known { script.words.at(0) };
            const TextCorrector::WordPredicate valid = [&known](const QString& w) { return known.contains(w); };
            QSet<QString> autoTerms;
            // Marks the last term as automatic, which denies it the phonetic score and bars it
            // from replacing known words.
            if (coin(rng) == 0)
                autoTerms.insert(Text::toLower(dictionary.last()));
            // Sixty rounds per script, so twenty for each threshold.
            const double threshold = thresholds[size_t(round) % thresholds.size()];
            SCOPED_TRACE(
                text.toStdString() + " | " + dictionary.join(',').toStdString() + " | " + std::to_string(threshold));
            const QString expected = plainCorrect(text, dictionary, autoTerms, valid, false, threshold);
            ASSERT_EQ(TextCorrector::correct(text, dictionary, autoTerms, valid, false, threshold), expected);
            changed += expected != text ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 60) << "the cases must exercise replacements, not only unchanged texts";
}

// Equal and nearly equal scores decided one by one: which term wins when lengths, capitals, scripts and the
// phonetic keys differ.
TEST(TextCorrectorReference, TheBestTermOfAPlaceIsTheOneThePlainAlgorithmPicks)
{
    // "Kubernets" is one edit in ten characters from "kubernetis" and "Kubernetisx" one in eleven,
    // so the latter wins at about 0.091 against 0.1 although it is listed second. "Caffè Bar" and
    // "Cafe Bar" are both one edit in eight from the text; the phonetic key lowers the score of
    // the second, which therefore wins. In the last row "open ai" and "OpenAI" tie for both
    // places, and the first listed takes them.
    const struct {
        const char* name;
        QString text;
        QStringList dictionary;
        QString expected;
    } cases[] {
        { "equal scores, the longer key listed first", "deploy su kubernetis", { "Kubernetiz", "Kubernets" },
            "deploy su Kubernetiz" },
        { "a better score at another length, listed later", "deploy su kubernetis", { "Kubernets", "Kubernetisx" },
            "deploy su Kubernetisx" },
        { "a better term listed after equal ones", "deploy su kubernetis", { "Kubernets", "Kubernetiz", "Kubernetis" },
            "deploy su Kubernetis" },
        { "the phonetic key scores under the characters", "ordina al caffe bar", { "Caffè Bar", "Cafe Bar" },
            "ordina al Cafe Bar" },
        { "cyrillic, equal scores", "пишу москвва", { "Москва", "Москвав" }, "пишу Москва" },
        { "greek, equal phonetic keys go to the first listed", "γράφω αθηνναα", { "Αθηνααα", "Αθηναα" },
            "γράφω Αθηνααα" },
        { "three one-letter words spell a term", "a b c", { "Abc" }, "Abc" },
        { "a two-letter word is never a span", "ab", { "Abc" }, "ab" },
        { "an exact term keeps its words", "open ai e openaj", { "open ai", "OpenAI" }, "open ai open ai" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No predicate is given, so all words count as unknown and the choice rests on the scores,
        // the span lengths and the order of the list.
        EXPECT_EQ(plainCorrect(c.text, c.dictionary, {}, nullptr, false, 0.34), c.expected);
        EXPECT_EQ(TextCorrector::correct(c.text, c.dictionary, {}, nullptr, false, 0.34), c.expected);
    }
}
