/*
 * Compares spans of dictated words with dictionary terms and sorts a likely match into a tier with
 * a score, where 0 is an exact match of the keys. Spans and terms are first turned into code
 * sequences with a simplified phonetic form, character masks and hashes. classifyPrepared then
 * runs from cheap tests to dear ones: the masks give a lower bound on the edits, a bounded edit
 * distance follows, and the phonetic keys and the word predicate settle what is left. Answers of
 * the predicate are kept in the span, so a span serves many terms with few questions.
 * preparedTerms keeps the prepared dictionary per thread.
 */
#include "textproc/TermMatching.h"

#include "platform/Text.h"

#include <cmath>

namespace TermMatching {

namespace {

// Italian lines first, then English; folded and lower-cased when the set is built.
const char* const kFunctionWords
    = R"(il lo la i gli le un uno una di a da in con su per tra fra del dello della dei degli delle al allo alla ai agli alle
dal dallo dalla dai dagli dalle nel nello nella nei negli nelle sul sullo sulla sui sugli sulle
e ed o od ma pero anche neanche nemmeno oppure quindi dunque allora percio perche come quando dove mentre se
che chi cui cosa quale quali quanto quanta quanti quante questo questa questi queste quello quella quelli quelle
io tu lui lei noi voi loro me te se ci vi ne mi ti si li le gli
mio mia miei mie tuo tua tuoi tue suo sua suoi sue nostro nostra nostri nostre vostro vostra vostri vostre
sono sei e siamo siete era eri eravamo eravate erano sara saro sarai saremo sarete saranno sia siano stato stata stati state essere
ho hai ha abbiamo avete hanno avevo avevi aveva avevamo avevate avevano avro avrai avra avremo avrete avranno avere avuto abbia abbiano
faccio fai fa facciamo fate fanno fare fatto facevo faceva facevano faro farai fara faremo farete faranno
dico dici dice diciamo dite dicono dire detto dicevo diceva dicevano diro dirai dira diremo diranno
vado vai va andiamo andate vanno andare andato andavo andava andavano andro andrai andra andremo andranno
vedo vedi vede vediamo vedete vedono vedere visto vedevo vedeva vedevano vedro vedrai vedra vedremo vedranno
posso puoi puo possiamo potete possono potere potuto potevo poteva potevano potro potrai potra potremo potranno
voglio vuoi vuole vogliamo volete vogliono volere voluto volevo voleva volevano vorrei vorresti vorrebbe vorremmo vorrebbero
devo devi deve dobbiamo dovete devono dovere dovuto dovevo doveva dovevano dovro dovrai dovra dovremo dovranno dovrei dovrebbe
so sai sa sappiamo sapete sanno sapere saputo sapevo sapeva
do dai da diamo date danno dare dato davo dava
sto stai sta stiamo state stanno stare stavo stava stavano
vengo vieni viene veniamo venite vengono venire venuto
prendo prendi prende prendiamo prendete prendono prendere preso
metto metti mette mettiamo mettete mettono mettere messo
parlo parli parla parliamo parlate parlano parlare parlato
penso pensi pensa pensiamo pensate pensano pensare pensato
trovo trovi trova troviamo trovate trovano trovare trovato
sento senti sente sentiamo sentite sentono sentire sentito
chiedo chiedi chiede chiediamo chiedete chiedono chiedere chiesto
mando mandi manda mandiamo mandate mandano mandare mandato
scrivo scrivi scrive scriviamo scrivete scrivono scrivere scritto
provo provi prova proviamo provate provano provare provato
lavoro lavori lavora lavoriamo lavorate lavorano lavorare lavorato
non no si gia ancora sempre mai piu meno molto poco tanto troppo bene male meglio peggio solo anche proprio davvero
qui qua li la su giu dentro fuori sopra sotto prima dopo poi ora adesso oggi ieri domani sera mattina pomeriggio notte
tutto tutti tutta tutte niente nulla qualcosa qualcuno nessuno ogni ognuno altro altra altri altre stesso stessa
anno anni mese mesi giorno giorni settimana settimane ora ore minuto minuti volta volte tempo
casa lavoro cosa cose modo parte parti punto fine inizio nome numero persona persone gente vita mondo posto
grande piccolo nuovo nuova vecchio buono buona bello bella brutto giusto sbagliato vero falso primo ultimo
uno due tre quattro cinque sei sette otto nove dieci cento mille
ok okay va vabbe cioe ecco allora infatti insomma comunque magari forse quasi circa verso contro senza oltre
lunedi martedi mercoledi giovedi venerdi sabato domenica the a an of to in on at by for with from into onto about over under between through during before after
and or but nor so yet if then than because while although though unless until whether
i you he she it we they me him her us them my your his its our their mine yours hers ours theirs
this that these those what which who whom whose where when why how
is am are was were be been being have has had having do does did doing done
will would shall should can could may might must ought need dare
go goes went gone going get gets got gotten getting make makes made making
say says said saying see sees saw seen seeing know knows knew known knowing
think thinks thought thinking take takes took taken taking come comes came coming
want wants wanted look looks looked use uses used find finds found give gives gave given
tell tells told work works worked call calls called try tries tried ask asks asked
seem seems seemed feel feels felt leave leaves left put puts keep keeps kept let lets
begin begins began start starts started show shows showed hear hears heard play plays played
run runs ran move moves moved live lives lived believe bring brings brought happen happens write writes wrote written
send sends sent read reads meet meets met set sets pay pays paid stop stops stopped
not no yes never always often sometimes already still just only also even very too much many more most less
here there now then today tomorrow yesterday tonight morning afternoon evening night week month year day time
all any some each every both few several other another such same own such
good bad new old big small great little long short high low right wrong true false first last next
one two three four five six seven eight nine ten hundred thousand
thing things way ways people person man woman world life work home house place point part case
actually really basically maybe probably perhaps okay ok well like kind sort pretty quite rather
monday tuesday wednesday thursday friday saturday sunday)";

// Edit distance of a against a pattern of m (at most 64) characters, one machine word per character of a (bit-vector
// form of the distance table); equalOf(c) gives the pattern positions holding c. maxEdits + 1 as soon as the rest of
// a cannot bring it back under.
template <typename EqualOf>
int bitParallelRun(const Codes& a, int m, int maxEdits, EqualOf equalOf)
{
    const int n = int(a.size());
    // Needs m from 1 to 64, as the shift is undefined outside that range; the callers deal with an
    // empty pattern beforehand. This bit marks the pattern's last character, where the score is
    // read.
    const quint64 last = quint64(1) << (m - 1);
    // Bits set in positive and negative mark where the distance rises or falls by one from one
    // pattern position to the next. Before any character of a it rises at every position, which is
    // why the score starts at m.
    quint64 positive = ~quint64(0);
    quint64 negative = 0;
    int score = m;
    for (int i = 0; i < n; ++i) {
        const quint64 equal = equalOf(a[size_t(i)]);
        const quint64 vertical = equal | negative;
        const quint64 diagonal = (((equal & positive) + positive) ^ positive) | equal;
        quint64 up = negative | ~(diagonal | positive);
        quint64 down = positive & diagonal;
        if (up & last)
            ++score;
        else if (down & last)
            --score;
        // The last column can fall by at most one per character of a still to come.
        if (score - (n - 1 - i) > maxEdits)
            return maxEdits + 1;
        // The 1 shifted in makes the distance to an empty pattern grow with each character of a.
        // Without it, a match could begin anywhere in a at no cost, and the result would no longer
        // compare whole keys.
        up = (up << 1) | 1;
        down <<= 1;
        positive = down | ~(vertical | up);
        negative = up & vertical;
    }
    return std::min(score, maxEdits + 1);
}

// Edit distance of a key against one of at most 64 characters; maxEdits + 1 when over the bound.
int bitParallelEdits(const Codes& a, const Codes& b, int maxEdits)
{
    const int m = int(b.size());
    return bitParallelRun(a, m, maxEdits, [&](auto c) {
        // Scans the pattern anew for each character of a, which spares building a table for a
        // pattern used once.
        quint64 equal = 0;
        for (int j = 0; j < m; ++j)
            equal |= quint64(b[size_t(j)] == c) << j;
        return equal;
    });
}

// bitParallelEdits with the pattern's masks made beforehand; the same answer.
int bitParallelEdits(const PatternMasks& pattern, const Codes& a, int maxEdits)
{
    return bitParallelRun(a, pattern.length, maxEdits, [&](auto c) { return pattern.of(c); });
}

int boundedEditsByRows(const Codes& a, const Codes& b, int maxEdits);

// Edit distance when it is at most maxEdits, else maxEdits + 1; rows stop as soon as every cell exceeds the bound.
int boundedEdits(const Codes& a, const Codes& b, int maxEdits)
{
    const int n = int(a.size());
    const int m = int(b.size());
    // Each edit changes the length by one at most, so keys of 4 and 7 characters are at least 3
    // edits apart and a bound of 2 settles the pair here.
    if (std::abs(n - m) > maxEdits)
        return maxEdits + 1;
    // One key is empty, so the distance is the other's length; the test above has shown it to be
    // within the bound.
    if (n == 0 || m == 0)
        return std::max(n, m);
    if (m <= 64)
        return bitParallelEdits(a, b, maxEdits);
    return boundedEditsByRows(a, b, maxEdits);
}

// boundedEdits when b's masks are at hand (a key of at most 64 characters).
int boundedEdits(const Codes& a, const Codes& b, const PatternMasks* bMasks, int maxEdits)
{
    // The masks must have been made from b, because they take its place as the pattern. Without
    // them the plain overload gives the same answer.
    if (!bMasks)
        return boundedEdits(a, b, maxEdits);
    const int n = int(a.size());
    const int m = int(b.size());
    if (std::abs(n - m) > maxEdits)
        return maxEdits + 1;
    if (n == 0 || m == 0)
        return std::max(n, m);
    return bitParallelEdits(*bMasks, a, maxEdits);
}

int boundedEditsByRows(const Codes& a, const Codes& b, int maxEdits)
{
    const int n = int(a.size());
    const int m = int(b.size());
    // Each row has m + 1 cells, the first standing for the empty prefix of b. Longer rows share
    // one heap block, the second starting m + 1 cells in.
    constexpr int kStack = 64;
    int stackRows[2][kStack + 1];
    std::vector<int> heapRows;
    int* previous = stackRows[0];
    int* current = stackRows[1];
    if (m > kStack) {
        heapRows.resize(size_t(2 * (m + 1)));
        previous = heapRows.data();
        current = heapRows.data() + m + 1;
    }
    for (int j = 0; j <= m; ++j)
        previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        int rowMinimum = current[0];
        for (int j = 1; j <= m; ++j) {
            const int substitute = previous[j - 1] + (a[size_t(i - 1)] == b[size_t(j - 1)] ? 0 : 1);
            current[j] = std::min({ previous[j] + 1, current[j - 1] + 1, substitute });
            rowMinimum = std::min(rowMinimum, current[j]);
        }
        // The minimum of a row never drops below that of the row before, so once it is over the
        // bound the final cell will be too.
        if (rowMinimum > maxEdits)
            return maxEdits + 1;
        // After the swap previous holds the row just filled, which is why the result is read from
        // it and not from current.
        std::swap(previous, current);
    }
    return std::min(previous[m], maxEdits + 1);
}

PairSignature pairSignature(const Codes& codes)
{
    PairSignature signature;
    signature.pairs = std::max(0, int(codes.size()) - 1);
    for (size_t i = 0; i + 1 < codes.size(); ++i) {
        // Counts earlier occurrences of the same pair, so a repeat hashes differently from the
        // first. In "banana" the second "an" has before = 1 and can set a bit of its own; the cost
        // is quadratic in the key length.
        int before = 0;
        for (size_t j = 0; j < i; ++j)
            before += codes[j] == codes[i] && codes[j + 1] == codes[i + 1] ? 1 : 0;
        const quint64 h = (quint64(codes[i]) * 0x9E3779B97F4A7C15ULL) ^ (quint64(codes[i + 1]) * 0xC2B2AE3D27D4EB4FULL)
            ^ (quint64(before) * 0x165667B19E3779F9ULL);
        // The top seven bits of the product pick one of 128 places: the upper part of the number
        // chooses the word of bits, the lower six the bit in it. Different pairs may still share a
        // place.
        const unsigned bit = unsigned((h * 0xD6E8FEB86659FD93ULL) >> 57); // 0..127
        signature.bits[bit >> 6] |= quint64(1) << (bit & 63);
    }
    return signature;
}

// One bit per character (hashed): a character of one key whose bit the other lacks costs at least one edit.
quint64 characterMask(const Codes& codes)
{
    // Two characters may fall on the same bit. That can hide a difference between keys but never
    // invent one, so a pair is not ruled out by a collision. Repeats leave no trace: "ana" and
    // "anna" have the same mask.
    quint64 mask = 0;
    for (const char32_t c : codes)
        mask |= quint64(1) << ((c * 2654435761u) >> 26 & 63);
    return mask;
}

quint64 codesHash(const Codes& codes)
{
    // Depends on the order of the codes as well as on their values. Equal hashes do not prove
    // equal keys, so classifyPrepared compares the codes themselves after the hashes agree.
    quint64 hash = 1469598103934665603ULL;
    for (const char32_t c : codes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The normalized distance of the phonetic keys when it is at most the threshold, else 1: only a value under the
// threshold can become a score, so counting stops past it.
QV_BIT_COUNTING double boundedPhoneticDistance(const SpanInfo& span, const TermInfo& term, double threshold)
{
    const Codes& a = span.phoneticCodes;
    const Codes& b = term.phoneticCodes;
    if (a.empty() || b.empty())
        return (a.empty() && b.empty()) ? 0.0 : 1.0;
    const double longest = double(std::max(a.size(), b.size()));
    // The small addition makes up for products that land just under a whole number: 0.29 * 100
    // comes out slightly below 29 and would otherwise lose an edit.
    const int maxEdits = int(std::floor(std::clamp(threshold, 0.0, 1.0) * longest + 1e-9));
    if (maskLowerBound(span.phoneticMask, term.phoneticMask) > maxEdits)
        return 1.0;
    // The span goes in as the pattern because its masks can be reused for term after term; the
    // distance is the same in either direction.
    const int edits = boundedEdits(b, a, span.phoneticMasks, maxEdits);
    return edits > maxEdits ? 1.0 : edits / longest;
}

} // namespace

const QSet<QString>& functionWords()
{
    // Built once, on first use, and shared by all threads. Words listed more than once, such as
    // "ora", collapse in the set. As the entries are folded, a word must be folded before it is
    // looked up, as makeSpan does.
    static const QSet<QString> set = [] {
        QSet<QString> out;
        for (const QString& word : Text::splitOnWhitespace(QString::fromUtf8(kFunctionWords))) {
            const QString folded = Text::toLower(Text::foldDiacritics(word));
            if (!folded.isEmpty())
                out.insert(folded);
        }
        return out;
    }();
    return set;
}

qsizetype editDistance(const Codes& a, const Codes& b)
{
    // With one side empty the sum is simply the length of the other.
    if (a.empty() || b.empty())
        return qsizetype(a.size() + b.size());
    std::vector<qsizetype> previous(b.size() + 1);
    std::vector<qsizetype> current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = qsizetype(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = qsizetype(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const qsizetype substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({ previous[j] + 1, current[j - 1] + 1, substitute });
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

double levenshtein(const Codes& a, const Codes& b)
{
    if (a.empty() || b.empty())
        return (a.empty() && b.empty()) ? 0.0 : 1.0;
    // Divided by the longer length, which the distance cannot exceed, so the result stays between
    // 0 and 1: one edit between keys of 4 and 5 characters gives 0.2.
    return double(editDistance(a, b)) / double(std::max(a.size(), b.size()));
}

// Reduces a lower-case key to a rough sound form in three steps whose order matters: "th" becomes
// "t" and "y" becomes "i", then runs of one character shrink to a single one, then a final vowel
// may go. "smythe" turns into "smite" and then "smit".
Codes phonetic(const Codes& key)
{
    Codes step;
    step.reserve(key.size());
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] == U't' && i + 1 < key.size() && key[i + 1] == U'h') {
            step.push_back(U't');
            ++i;
        } else {
            step.push_back(key[i] == U'y' ? U'i' : key[i]);
        }
    }
    Codes out;
    out.reserve(step.size());
    // Runs after the rewriting so that doubles created by it vanish as well: "tth" has become "tt"
    // by now and ends as "t".
    for (const char32_t c : step)
        if (out.empty() || out.back() != c)
            out.push_back(c);
    // Drops one vowel at most, and just from forms longer than three: "matteo" gives "mateo" and
    // then "mate", while "anna" gives "ana" and keeps its ending.
    if (out.size() > 3 && (out.back() == U'a' || out.back() == U'e' || out.back() == U'o'))
        out.pop_back();
    return out;
}

bool startsUppercase(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Takes the whole first grapheme, so a letter outside the basic plane or one followed by a
    // combining mark is judged complete and not by its first code unit.
    return Text::isUppercase(text.left(Text::utf16OffsetOfGrapheme(text, 1)));
}

bool containsNumber(const QString& text)
{
    for (const QString& g : Text::graphemes(text))
        if (Text::isNumber(g))
            return true;
    return false;
}

// Expects words, keys and keyCodes in step: entry i of each describes the same word, and
// classifyPrepared later uses one index for both the words and their codes.
SpanInfo makeSpan(
    int start, const QStringList& words, const std::vector<QString>& keys, const std::vector<Codes>& keyCodes)
{
    SpanInfo span;
    span.starts.push_back(start);
    span.len = int(words.size());
    span.words = words;
    span.wordKeyCodes = keyCodes;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Keys are joined without a gap, so "chat gpt" yields the codes of "chatgpt" and can equal
        // a term written as one word.
        span.key += keys[i];
        span.codes.insert(span.codes.end(), keyCodes[i].begin(), keyCodes[i].end());
        // One function word is enough to flag the whole span, which closes the fusion and
        // near-miss rules to it. The key is folded because the word list holds no accents.
        span.hasFunctionWord = span.hasFunctionWord || TextCorrector::isFunctionWord(Text::foldDiacritics(keys[i]));
    }
    span.phoneticCodes = phonetic(span.codes);
    span.mask = characterMask(span.codes);
    span.phoneticMask = characterMask(span.phoneticCodes);
    span.phoneticHash = codesHash(span.phoneticCodes);
    span.joined = Text::nfc(words.join(QLatin1Char(' ')));
    span.joinedHash = qHash(span.joined);
    span.pairs = pairSignature(span.codes);
    span.phoneticPairs = pairSignature(span.phoneticCodes);
    span.allCapitalized = TextCorrector::allCapitalized(words);
    // One unanswered slot per word; the predicate is asked when a comparison first needs the
    // verdict.
    span.wordValid.resize(size_t(words.size()));
    return span;
}

TermInfo makeTerm(const QString& term)
{
    TermInfo info;
    info.term = term;
    // The codes come from the normalized key, whereas capitals, spaces and the composed and
    // lowered forms are taken from the term as written, since normalizing may remove what they
    // record.
    info.codes = Text::graphemeCodes(TextCorrector::normalizedKey(term));
    info.phoneticCodes = phonetic(info.codes);
    info.mask = characterMask(info.codes);
    info.phoneticMask = characterMask(info.phoneticCodes);
    info.phoneticHash = codesHash(info.phoneticCodes);
    info.startsUpper = startsUppercase(term);
    info.hasSpace = term.contains(QLatin1Char(' '));
    info.composed = Text::nfc(term);
    info.composedHash = qHash(info.composed);
    info.pairs = pairSignature(info.codes);
    info.phoneticPairs = pairSignature(info.phoneticCodes);
    info.lowered = Text::toLower(term);
    return info;
}

// Works out once per span whether the predicate rejects one of its words and stores the answer in
// it. Later calls with the same span do not ask again, so a span must stay with one predicate.
bool spanHasInvalidWord(SpanInfo& span, const TextCorrector::WordPredicate& isValidWord)
{
    if (!span.hasInvalidWord) {
        bool invalid = false;
        for (size_t i = 0; i < span.wordKeyCodes.size() && !invalid; ++i) {
            // Words whose key has fewer than two codes are not judged and cannot make a span
            // invalid; the loop in classifyPrepared passes over them in the same way.
            if (span.wordKeyCodes[i].size() < 2)
                continue;
            // An empty predicate counts as a rejection, so without one every word of two or more
            // codes is invalid.
            if (!span.wordValid[i])
                span.wordValid[i] = isValidWord && isValidWord(span.words.at(qsizetype(i)));
            invalid = !*span.wordValid[i];
        }
        span.hasInvalidWord = invalid;
    }
    return *span.hasInvalidWord;
}

// Places one span against one term, or returns nullopt when no rule applies. It writes the
// predicate's answers into the span. scoreLimit mainly saves work and is no promise about the
// result: for a term that is not automatic, with threshold 0.3 and scoreLimit 0.1, a non-word at
// 0.2 can still come back, so the caller has to compare scores itself.
QV_BIT_COUNTING std::optional<TextCorrector::Classification> classifyPrepared(SpanInfo& span, const TermInfo& term,
    bool isAuto, bool codeContext, const TextCorrector::WordPredicate& isValidWord, double threshold, double scoreLimit)
{
    using Tier = TextCorrector::ReplacementTier;
    const auto keyValid = [&] {
        if (!span.keyValid)
            span.keyValid = isValidWord && isValidWord(span.key);
        return *span.keyValid;
    };
    const auto wordValid = [&](size_t i) {
        if (!span.wordValid[i])
            span.wordValid[i] = isValidWord && isValidWord(span.words.at(qsizetype(i)));
        return *span.wordValid[i];
    };
    // Terms of one or two codes never match; preparedTerms leaves them out of its index for the
    // same length.
    if (term.codes.size() <= 2 || span.codes.empty())
        return std::nullopt;
    const double longest = double(std::max(span.codes.size(), term.codes.size()));
    // Distances up to 0.45 matter only when the span holds a word the predicate rejects (the non-word rule);
    // otherwise fusion (0.25) and near miss (0.2) are the only rules left. Beyond the bound the exact value
    // does not matter, so the distance stops counting there.
    const bool rejectedWord = spanHasInvalidWord(span, isValidWord);
    // With a longest key of 9 characters this allows 4 edits if a word was rejected (4.05) and 2
    // if not (2.25).
    int maxEdits = int(std::floor((rejectedWord ? 0.45 : 0.25) * longest + 1e-9));
    // Without a rejected word every score is the distance itself.
    if (!rejectedWord && scoreLimit < 1)
        maxEdits = std::min(maxEdits, int(std::floor(scoreLimit * longest + 1e-9)));
    if (maskLowerBound(span.mask, term.mask) > maxEdits)
        return std::nullopt;
    // A span with a rejected word ends as identity or as a non-word scored within the threshold: the distance
    // itself for an automatic term, else the smaller of the two distances, where the phonetic one counts only
    // when it is the smaller and within the bound. So the characters come first (most pairs end there), and the
    // phonetic keys are compared only for a pair still in the running.
    const double scoreBound = std::min(threshold, scoreLimit);
    if (rejectedWord && isAuto) {
        // The floor of 0 keeps an exact match reachable even when the bound allows no edits.
        maxEdits = std::min(maxEdits, std::max(0, int(std::floor(scoreBound * longest + 1e-9))));
        if (maskLowerBound(span.mask, term.mask) > maxEdits)
            return std::nullopt;
    }
    const int edits = boundedEdits(term.codes, span.codes, span.masks, maxEdits);
    // Past the bound the count is only known to be too high, so 1.0 stands in for it and the 0.45
    // test below ends the pair.
    const double d = edits > maxEdits ? 1.0 : edits / longest;
    double phoneticDistance = 1.0;
    if (rejectedWord && !isAuto && d > 0 && d <= 0.45)
        phoneticDistance = boundedPhoneticDistance(span, term, std::min(scoreBound, d));
    // Equal codes from several words, as "chat gpt" for "ChatGPT", are accepted without asking
    // more. A single word is left alone in a code context or when the predicate knows it, so an
    // ordinary word that happens to equal a term is not replaced.
    if (d == 0) {
        if (span.words.size() > 1)
            return TextCorrector::Classification { Tier::identity, 0 };
        if (codeContext || keyValid())
            return std::nullopt;
        return TextCorrector::Classification { Tier::identity, 0 };
    }
    if (d > 0.45)
        return std::nullopt;
    // Spans in capitals get a tighter limit than the rest: at a longest key of 8, one edit (0.125)
    // passes and two (0.25) do not.
    if (d > 0.2 && span.allCapitalized)
        return std::nullopt;
    // Stands after the exact match on purpose: an automatic term with a capital can still be found
    // as identity, but not by resemblance.
    if (isAuto && (term.startsUpper || span.allCapitalized || span.words.isEmpty()))
        return std::nullopt;
    // The first rejected word decides the outcome, as a non-word or as nothing. The rules further
    // down are therefore reached only when no word of two or more codes was rejected.
    for (size_t i = 0; i < span.wordKeyCodes.size(); ++i) {
        if (span.wordKeyCodes[i].size() < 2 || wordValid(i))
            continue;
        const double score = isAuto ? d : std::min(d, phoneticDistance);
        if (score <= threshold)
            return TextCorrector::Classification { Tier::nonWord, score };
        return std::nullopt;
    }
    if (isAuto || span.hasFunctionWord)
        return std::nullopt;
    // Several known words that together sound like one unknown word: "git hab" against "GitHub"
    // differs by one edit in six, about 0.17. If the predicate accepts the joined key the rule
    // does not apply.
    if (span.words.size() >= 2 && !term.hasSpace && d <= 0.25 && !keyValid())
        return TextCorrector::Classification { Tier::fusion, d };
    // For a known word that resembles a term closely and has the same phonetic key: "later"
    // against "Latter" is one edit in six, and both reduce to "later". The hash is compared first
    // because it is cheaper than the codes.
    if (span.codes.size() >= 5 && d <= 0.2 && span.phoneticHash == term.phoneticHash
        && span.phoneticCodes == term.phoneticCodes)
        return TextCorrector::Classification { Tier::nearMiss, d };
    return std::nullopt;
}

// Keeps the index of the last dictionary used on this thread, so no lock is needed. The reference
// returned is overwritten by the thread's next call with a different list and must not be held
// across it.
const TermIndex& preparedTerms(const QStringList& dictionary)
{
    thread_local QStringList preparedFor;
    thread_local TermIndex prepared;
    // List equality covers the order too, and it must: the index stores positions in the
    // dictionary, which a reordered list would make wrong. An empty dictionary is simply prepared
    // again.
    if (!prepared.terms.empty() && preparedFor == dictionary)
        return prepared;
    prepared = {};
    prepared.terms.reserve(size_t(dictionary.size()));
    for (const QString& term : dictionary)
        prepared.terms.push_back(makeTerm(term));
    std::vector<size_t> order(prepared.terms.size());
    for (size_t t = 0; t < order.size(); ++t)
        order[t] = t;
    // Sorting positions and not the terms keeps those positions valid. Being stable, the sort
    // leaves terms of equal phonetic length in dictionary order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return prepared.terms[a].phoneticCodes.size() < prepared.terms[b].phoneticCodes.size();
    });
    for (const size_t t : order) {
        const TermInfo& term = prepared.terms[t];
        const size_t length = term.codes.size();
        if (length < 3)
            continue;
        // Slots are addressed by code length, so lengths without a term stay as empty entries.
        // Growing the vector may move the slots, which is why the reference below is taken
        // afterwards and dropped at the end of the turn.
        if (prepared.byLength.size() <= length)
            prepared.byLength.resize(length + 1);
        TermIndex::ByLength& index = prepared.byLength[length];
        index.byMask[term.mask].push_back(int(t));
        index.byPhonetic[term.phoneticHash].push_back(int(t));
        index.all.add(term, int(t));
        // A separate list for terms written as one word, the sole kind the fusion rule of
        // classifyPrepared accepts.
        if (!term.hasSpace)
            index.withoutSpace.add(term, int(t));
    }
    for (TermIndex::ByLength& index : prepared.byLength) {
        const std::vector<int>& lengths = index.all.phoneticLengths;
        // Notes where each stretch of equal phonetic lengths ends, as the length and the position
        // just past it: lengths 3, 3, 5 give {3, 2} and {5, 3}. This depends on the terms having
        // been added in sorted order, which puts equal lengths side by side.
        for (size_t k = 0; k < lengths.size(); ++k)
            if (k + 1 == lengths.size() || lengths[k + 1] != lengths[k])
                index.all.phoneticRuns.push_back({ lengths[k], k + 1 });
    }
    preparedFor = dictionary;
    return prepared;
}

} // namespace TermMatching
