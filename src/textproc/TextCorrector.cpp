#include "textproc/TextCorrector.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

using Codes = std::vector<char32_t>;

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

const QSet<QString>& functionWords()
{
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

const QSet<QString>& keptReduplications()
{
    static const QSet<QString> set {
        QStringLiteral("piano piano"),
        QStringLiteral("pian piano"),
        QStringLiteral("via via"),
        QStringLiteral("poco poco"),
        QStringLiteral("appena appena"),
        QStringLiteral("quasi quasi"),
        QStringLiteral("adagio adagio"),
        QStringLiteral("forte forte"),
        QStringLiteral("man mano"),
    };
    return set;
}

qsizetype editDistance(const Codes& a, const Codes& b)
{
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
    return double(editDistance(a, b)) / double(std::max(a.size(), b.size()));
}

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
    for (const char32_t c : step)
        if (out.empty() || out.back() != c)
            out.push_back(c);
    if (out.size() > 3 && (out.back() == U'a' || out.back() == U'e' || out.back() == U'o'))
        out.pop_back();
    return out;
}

bool startsUppercase(const QString& text)
{
    if (text.isEmpty())
        return false;
    return Text::isUppercase(text.left(Text::utf16OffsetOfGrapheme(text, 1)));
}

bool containsNumber(const QString& text)
{
    for (const QString& g : Text::graphemes(text))
        if (Text::isNumber(g))
            return true;
    return false;
}

struct Analysed {
    TextCorrector::WordParts parts;
    QString key;
    Codes keyCodes;
};

Analysed analyse(const QString& word)
{
    Analysed a;
    a.parts = TextCorrector::splitPunctuation(word);
    a.key = TextCorrector::normalizedKey(a.parts.core);
    a.keyCodes = Text::graphemeCodes(a.key);
    return a;
}

// Edit distance of a key against one of at most 64 characters, one machine word per character of the other
// (bit-vector form of the distance table); maxEdits + 1 as soon as the rest of a cannot bring it back under.
int bitParallelEdits(const Codes& a, const Codes& b, int maxEdits)
{
    const int n = int(a.size());
    const int m = int(b.size());
    const quint64 last = quint64(1) << (m - 1);
    quint64 positive = ~quint64(0);
    quint64 negative = 0;
    int score = m;
    for (int i = 0; i < n; ++i) {
        quint64 equal = 0;
        for (int j = 0; j < m; ++j)
            equal |= quint64(b[size_t(j)] == a[size_t(i)]) << j;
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
        up = (up << 1) | 1;
        down <<= 1;
        positive = down | ~(vertical | up);
        negative = up & vertical;
    }
    return std::min(score, maxEdits + 1);
}

// The characters of a key of at most 64 as the bit-vector form of the distance wants them: for each character,
// the positions where the key holds it. Built once per span, so comparing it with each term reads each of the
// term's characters once instead of comparing it with every character of the span.
struct PatternMasks {
    std::array<quint64, 128> ascii {};
    std::vector<std::pair<char32_t, quint64>> others;
    int length = 0;

    explicit PatternMasks(const Codes& pattern)
        : length(int(pattern.size()))
    {
        for (int j = 0; j < length; ++j) {
            const char32_t c = pattern[size_t(j)];
            if (c < ascii.size()) {
                ascii[c] |= quint64(1) << j;
                continue;
            }
            auto it = std::find_if(others.begin(), others.end(), [c](const auto& e) { return e.first == c; });
            if (it == others.end())
                others.push_back({ c, quint64(1) << j });
            else
                it->second |= quint64(1) << j;
        }
    }
    quint64 of(char32_t c) const
    {
        if (c < ascii.size())
            return ascii[c];
        for (const auto& [code, mask] : others)
            if (code == c)
                return mask;
        return 0;
    }
};

// bitParallelEdits with the pattern's masks made beforehand; the same answer.
int bitParallelEdits(const PatternMasks& pattern, const Codes& a, int maxEdits)
{
    const int n = int(a.size());
    const int m = pattern.length;
    const quint64 last = quint64(1) << (m - 1);
    quint64 positive = ~quint64(0);
    quint64 negative = 0;
    int score = m;
    for (int i = 0; i < n; ++i) {
        const quint64 equal = pattern.of(a[size_t(i)]);
        const quint64 vertical = equal | negative;
        const quint64 diagonal = (((equal & positive) + positive) ^ positive) | equal;
        quint64 up = negative | ~(diagonal | positive);
        quint64 down = positive & diagonal;
        if (up & last)
            ++score;
        else if (down & last)
            --score;
        if (score - (n - 1 - i) > maxEdits)
            return maxEdits + 1;
        up = (up << 1) | 1;
        down <<= 1;
        positive = down | ~(vertical | up);
        negative = up & vertical;
    }
    return std::min(score, maxEdits + 1);
}

int boundedEditsByRows(const Codes& a, const Codes& b, int maxEdits);

// Edit distance when it is at most maxEdits, else maxEdits + 1; rows stop as soon as every cell exceeds the bound.
int boundedEdits(const Codes& a, const Codes& b, int maxEdits)
{
    const int n = int(a.size());
    const int m = int(b.size());
    if (std::abs(n - m) > maxEdits)
        return maxEdits + 1;
    if (n == 0 || m == 0)
        return std::max(n, m);
    if (m <= 64)
        return bitParallelEdits(a, b, maxEdits);
    return boundedEditsByRows(a, b, maxEdits);
}

// boundedEdits when b's masks are at hand (a key of at most 64 characters).
int boundedEdits(const Codes& a, const Codes& b, const PatternMasks* bMasks, int maxEdits)
{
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
        if (rowMinimum > maxEdits)
            return maxEdits + 1;
        std::swap(previous, current);
    }
    return std::min(previous[m], maxEdits + 1);
}

// The key's pairs of neighbouring characters, each tagged with how many equal pairs came before it (so a pair
// twice in a key counts twice), one hashed bit each in 128.
struct PairSignature {
    quint64 bits[2] = { 0, 0 };
    int pairs = 0;
};

PairSignature pairSignature(const Codes& codes)
{
    PairSignature signature;
    signature.pairs = std::max(0, int(codes.size()) - 1);
    for (size_t i = 0; i + 1 < codes.size(); ++i) {
        int before = 0;
        for (size_t j = 0; j < i; ++j)
            before += codes[j] == codes[i] && codes[j + 1] == codes[i + 1] ? 1 : 0;
        const quint64 h = (quint64(codes[i]) * 0x9E3779B97F4A7C15ULL) ^ (quint64(codes[i + 1]) * 0xC2B2AE3D27D4EB4FULL)
            ^ (quint64(before) * 0x165667B19E3779F9ULL);
        const unsigned bit = unsigned((h * 0xD6E8FEB86659FD93ULL) >> 57); // 0..127
        signature.bits[bit >> 6] |= quint64(1) << (bit & 63);
    }
    return signature;
}

// One to three words with what classification asks of them, computed once per text however often they occur.
struct SpanInfo {
    std::vector<int> starts; // the tokens where these words begin a span
    int len = 0;
    QStringList words; // the cores
    std::vector<Codes> wordKeyCodes;
    QString key;
    Codes codes;
    Codes phoneticCodes;
    quint64 mask = 0;
    quint64 phoneticMask = 0;
    quint64 phoneticHash = 0;
    QString joined; // the cores joined with single spaces, composed
    size_t joinedHash = 0;
    PairSignature pairs;
    PairSignature phoneticPairs;
    // The keys' masks while the span is compared with the dictionary (keys of at most 64 characters).
    const PatternMasks* masks = nullptr;
    const PatternMasks* phoneticMasks = nullptr;
    bool allCapitalized = false;
    bool hasFunctionWord = false;
    // Predicate answers, asked only when a term needs them.
    std::optional<bool> keyValid;
    std::vector<std::optional<bool>> wordValid;
    std::optional<bool> hasInvalidWord;
};

struct TermInfo {
    QString term;
    Codes codes;
    Codes phoneticCodes;
    quint64 mask = 0;
    quint64 phoneticMask = 0;
    quint64 phoneticHash = 0;
    bool startsUpper = false;
    bool hasSpace = false;
    QString composed;
    size_t composedHash = 0;
    QString lowered;
    PairSignature pairs;
    PairSignature phoneticPairs;
};

// One bit per character (hashed): a character of one key whose bit the other lacks costs at least one edit.
quint64 characterMask(const Codes& codes)
{
    quint64 mask = 0;
    for (const char32_t c : codes)
        mask |= quint64(1) << ((c * 2654435761u) >> 26 & 63);
    return mask;
}

quint64 codesHash(const Codes& codes)
{
    quint64 hash = 1469598103934665603ULL;
    for (const char32_t c : codes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

SpanInfo makeSpan(
    int start, const QStringList& words, const std::vector<QString>& keys, const std::vector<Codes>& keyCodes)
{
    SpanInfo span;
    span.starts.push_back(start);
    span.len = int(words.size());
    span.words = words;
    span.wordKeyCodes = keyCodes;
    for (size_t i = 0; i < keys.size(); ++i) {
        span.key += keys[i];
        span.codes.insert(span.codes.end(), keyCodes[i].begin(), keyCodes[i].end());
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
    span.wordValid.resize(size_t(words.size()));
    return span;
}

TermInfo makeTerm(const QString& term)
{
    TermInfo info;
    info.term = term;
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

// Whether a word of two or more key characters is rejected by the predicate (each word asked once per text).
bool spanHasInvalidWord(SpanInfo& span, const TextCorrector::WordPredicate& isValidWord)
{
    if (!span.hasInvalidWord) {
        bool invalid = false;
        for (size_t i = 0; i < span.wordKeyCodes.size() && !invalid; ++i) {
            if (span.wordKeyCodes[i].size() < 2)
                continue;
            if (!span.wordValid[i])
                span.wordValid[i] = isValidWord && isValidWord(span.words.at(qsizetype(i)));
            invalid = !*span.wordValid[i];
        }
        span.hasInvalidWord = invalid;
    }
    return *span.hasInvalidWord;
}

// The scans of correct() count bits all the time: the functions that do are built twice, for processors with a
// population count instruction and for the baseline x86-64 target without one, and the loader picks one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__POPCNT__)
#define QV_BIT_COUNTING __attribute__((target_clones("popcnt", "default")))
#else
#define QV_BIT_COUNTING
#endif

[[gnu::always_inline]] inline int bitCount(quint64 v)
{
    return __builtin_popcountll(v);
}

[[gnu::always_inline]] inline int maskLowerBound(quint64 a, quint64 b)
{
    return std::max(bitCount(a & ~b), bitCount(b & ~a));
}

// Whether two keys, the longer of longest characters, can be within maxEdits of each other as far as their
// pairs of neighbouring characters tell: each edit breaks at most two of the pairs of either key, so they share
// at least longest - 1 - 2 * maxEdits (counted with repeats); a pair whose bit the other key lacks is one of the
// pairs they do not share.
[[gnu::always_inline]] inline bool pairsAllow(const PairSignature& a, const PairSignature& b, int longest, int maxEdits)
{
    const int needed = longest - 1 - 2 * maxEdits;
    if (needed <= 0)
        return true;
    const int onlyA = bitCount(a.bits[0] & ~b.bits[0]) + bitCount(a.bits[1] & ~b.bits[1]);
    const int onlyB = bitCount(b.bits[0] & ~a.bits[0]) + bitCount(b.bits[1] & ~a.bits[1]);
    return std::min(a.pairs - onlyA, b.pairs - onlyB) >= needed;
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
    const int maxEdits = int(std::floor(std::clamp(threshold, 0.0, 1.0) * longest + 1e-9));
    if (maskLowerBound(span.phoneticMask, term.phoneticMask) > maxEdits)
        return 1.0;
    const int edits = boundedEdits(b, a, span.phoneticMasks, maxEdits);
    return edits > maxEdits ? 1.0 : edits / longest;
}

// The classification of a prepared span against a prepared term; shared by classify and correct. A result whose
// score would exceed scoreLimit may be answered as none instead: correct() keeps only the best result of a span,
// so once it has one, worse ones need not be counted out.
QV_BIT_COUNTING std::optional<TextCorrector::Classification> classifyPrepared(SpanInfo& span, const TermInfo& term,
    bool isAuto, bool codeContext, const TextCorrector::WordPredicate& isValidWord, double threshold,
    double scoreLimit = std::numeric_limits<double>::infinity())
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
    if (term.codes.size() <= 2 || span.codes.empty())
        return std::nullopt;
    const double longest = double(std::max(span.codes.size(), term.codes.size()));
    // Distances up to 0.45 matter only when the span holds a word the predicate rejects (the non-word rule);
    // otherwise fusion (0.25) and near miss (0.2) are the only rules left. Beyond the bound the exact value
    // does not matter, so the distance stops counting there.
    const bool rejectedWord = spanHasInvalidWord(span, isValidWord);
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
        maxEdits = std::min(maxEdits, std::max(0, int(std::floor(scoreBound * longest + 1e-9))));
        if (maskLowerBound(span.mask, term.mask) > maxEdits)
            return std::nullopt;
    }
    const int edits = boundedEdits(term.codes, span.codes, span.masks, maxEdits);
    const double d = edits > maxEdits ? 1.0 : edits / longest;
    double phoneticDistance = 1.0;
    if (rejectedWord && !isAuto && d > 0 && d <= 0.45)
        phoneticDistance = boundedPhoneticDistance(span, term, std::min(scoreBound, d));
    if (d == 0) {
        if (span.words.size() > 1)
            return TextCorrector::Classification { Tier::identity, 0 };
        if (codeContext || keyValid())
            return std::nullopt;
        return TextCorrector::Classification { Tier::identity, 0 };
    }
    if (d > 0.45)
        return std::nullopt;
    if (d > 0.2 && span.allCapitalized)
        return std::nullopt;
    if (isAuto && (term.startsUpper || span.allCapitalized || span.words.isEmpty()))
        return std::nullopt;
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
    if (span.words.size() >= 2 && !term.hasSpace && d <= 0.25 && !keyValid())
        return TextCorrector::Classification { Tier::fusion, d };
    if (span.codes.size() >= 5 && d <= 0.2 && span.phoneticHash == term.phoneticHash
        && span.phoneticCodes == term.phoneticCodes)
        return TextCorrector::Classification { Tier::nearMiss, d };
    return std::nullopt;
}

// The dictionary prepared for lookups: each term's keys, and per key length the ways a span finds its terms.
// Terms of fewer than three key characters never match, so they are left out.
struct TermIndex {
    // Masks side by side: a span reads all of one length, and a mask beside its term's other fields would cost
    // a cache line per term.
    struct Scanned {
        std::vector<quint64> masks;
        std::vector<quint64> phoneticMasks;
        std::vector<PairSignature> pairs;
        std::vector<PairSignature> phoneticPairs;
        std::vector<int> phoneticLengths;
        std::vector<int> terms;
        // Where each phonetic key length ends, the terms being in order of it.
        std::vector<std::pair<int, size_t>> phoneticRuns;
        void add(const TermInfo& term, int t)
        {
            masks.push_back(term.mask);
            phoneticMasks.push_back(term.phoneticMask);
            pairs.push_back(term.pairs);
            phoneticPairs.push_back(term.phoneticPairs);
            phoneticLengths.push_back(int(term.phoneticCodes.size()));
            terms.push_back(t);
        }
    };
    struct ByLength {
        QHash<quint64, std::vector<int>> byMask;
        QHash<quint64, std::vector<int>> byPhonetic;
        Scanned all;
        Scanned withoutSpace;
    };
    std::vector<TermInfo> terms;
    std::vector<ByLength> byLength;
};

// Kept per thread for the last dictionary seen: the pipeline and the streamed typer pass the same list again and
// again, and equal lists (the same shared data, at once) reuse it.
const TermIndex& preparedTerms(const QStringList& dictionary)
{
    thread_local QStringList preparedFor;
    thread_local TermIndex prepared;
    if (!prepared.terms.empty() && preparedFor == dictionary)
        return prepared;
    prepared = {};
    prepared.terms.reserve(size_t(dictionary.size()));
    for (const QString& term : dictionary)
        prepared.terms.push_back(makeTerm(term));
    std::vector<size_t> order(prepared.terms.size());
    for (size_t t = 0; t < order.size(); ++t)
        order[t] = t;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return prepared.terms[a].phoneticCodes.size() < prepared.terms[b].phoneticCodes.size();
    });
    for (const size_t t : order) {
        const TermInfo& term = prepared.terms[t];
        const size_t length = term.codes.size();
        if (length < 3)
            continue;
        if (prepared.byLength.size() <= length)
            prepared.byLength.resize(length + 1);
        TermIndex::ByLength& index = prepared.byLength[length];
        index.byMask[term.mask].push_back(int(t));
        index.byPhonetic[term.phoneticHash].push_back(int(t));
        index.all.add(term, int(t));
        if (!term.hasSpace)
            index.withoutSpace.add(term, int(t));
    }
    for (TermIndex::ByLength& index : prepared.byLength) {
        const std::vector<int>& lengths = index.all.phoneticLengths;
        for (size_t k = 0; k < lengths.size(); ++k)
            if (k + 1 == lengths.size() || lengths[k + 1] != lengths[k])
                index.all.phoneticRuns.push_back({ lengths[k], k + 1 });
    }
    preparedFor = dictionary;
    return prepared;
}

} // namespace

QString TextCorrector::tierRawValue(ReplacementTier tier)
{
    switch (tier) {
    case ReplacementTier::identity:
        return QStringLiteral("R0");
    case ReplacementTier::nonWord:
        return QStringLiteral("R1");
    case ReplacementTier::fusion:
        return QStringLiteral("R1F");
    case ReplacementTier::nearMiss:
        return QStringLiteral("R2");
    }
    return {};
}

std::optional<TextCorrector::ReplacementTier> TextCorrector::tierFromRawValue(const QString& raw)
{
    for (const ReplacementTier tier : allTiers())
        if (tierRawValue(tier) == raw)
            return tier;
    return std::nullopt;
}

const std::vector<TextCorrector::ReplacementTier>& TextCorrector::allTiers()
{
    static const std::vector<ReplacementTier> tiers { ReplacementTier::identity, ReplacementTier::nonWord,
        ReplacementTier::fusion, ReplacementTier::nearMiss };
    return tiers;
}

TextCorrector::Tokens TextCorrector::tokenize(const QString& text)
{
    Tokens out;
    const std::vector<qsizetype> bounds = Text::graphemeBoundaries(text);
    qsizetype wsStart = 0;
    qsizetype wordStart = -1;
    for (size_t g = 0; g + 1 < bounds.size(); ++g) {
        const qsizetype at = bounds[g];
        if (Text::isWhitespace(Text::scalarAt(text, at))) {
            if (wordStart >= 0) {
                out.tokens.push_back({ text.mid(wsStart, wordStart - wsStart), text.mid(wordStart, at - wordStart) });
                wordStart = -1;
                wsStart = at;
            }
        } else if (wordStart < 0) {
            wordStart = at;
        }
    }
    if (wordStart >= 0)
        out.tokens.push_back({ text.mid(wsStart, wordStart - wsStart), text.mid(wordStart) });
    else
        out.trailing = text.mid(wsStart);
    return out;
}

TextCorrector::WordParts TextCorrector::splitPunctuation(const QString& word)
{
    const std::vector<qsizetype> bounds = Text::graphemeBoundaries(word);
    qsizetype first = -1;
    qsizetype last = -1;
    for (size_t g = 0; g + 1 < bounds.size(); ++g) {
        if (Text::isLetterOrNumber(Text::scalarAt(word, bounds[g]))) {
            if (first < 0)
                first = bounds[g];
            last = bounds[g + 1];
        }
    }
    if (first < 0)
        return { word, {}, {} };
    return { word.left(first), word.mid(first, last - first), word.mid(last) };
}

QString TextCorrector::normalizedKey(const QString& text)
{
    // Below U+0250 every unit is a whole character, lower-cases to one unit and is already composed.
    const bool simple
        = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x250 && c != QChar(0x130); });
    if (simple) {
        QString out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const char32_t lower = QChar::toLower(char32_t(c.unicode()));
            if (Text::isLetterOrNumber(lower))
                out.append(QChar(char16_t(lower)));
        }
        return out;
    }
    QString out;
    for (const QString& g : Text::graphemes(Text::toLower(text)))
        if (Text::isLetterOrNumber(g))
            out += g;
    return Text::nfc(out);
}

qsizetype TextCorrector::characterEditDistance(const QString& a, const QString& b)
{
    return editDistance(Text::graphemeCodes(a), Text::graphemeCodes(b));
}

double TextCorrector::normalizedDistance(const QString& a, const QString& b)
{
    return levenshtein(Text::graphemeCodes(a), Text::graphemeCodes(b));
}

QString TextCorrector::phoneticKey(const QString& key)
{
    const QStringList chars = Text::graphemes(Text::nfc(key));
    const Codes codes = Text::graphemeCodes(key);
    QHash<char32_t, QString> spelled { { U't', QStringLiteral("t") }, { U'i', QStringLiteral("i") } };
    for (size_t i = 0; i < codes.size() && qsizetype(i) < chars.size(); ++i)
        spelled.insert(codes[i], chars.at(qsizetype(i)));
    QString out;
    for (const char32_t c : phonetic(codes))
        out += spelled.value(c);
    return out;
}

bool TextCorrector::allCapitalized(const QStringList& words)
{
    if (words.isEmpty())
        return false;
    for (const QString& w : words)
        if (w.isEmpty() || !startsUppercase(w))
            return false;
    return true;
}

bool TextCorrector::isFunctionWord(const QString& normalizedWord)
{
    return functionWords().contains(normalizedWord);
}

std::optional<TextCorrector::Classification> TextCorrector::classify(const QStringList& spanWords, const QString& term,
    bool isAuto, bool codeContext, const WordPredicate& isValidWord, double threshold)
{
    std::vector<QString> keys;
    std::vector<Codes> keyCodes;
    for (const QString& w : spanWords) {
        keys.push_back(normalizedKey(w));
        keyCodes.push_back(Text::graphemeCodes(keys.back()));
    }
    SpanInfo span = makeSpan(0, spanWords, keys, keyCodes);
    return classifyPrepared(span, makeTerm(term), isAuto, codeContext, isValidWord, threshold);
}

QV_BIT_COUNTING QString TextCorrector::correct(const QString& text, const QStringList& dictionary,
    const QSet<QString>& autoTerms, const WordPredicate& isValidWord, bool codeContext, double threshold)
{
    if (dictionary.isEmpty())
        return text;
    const Tokens tokenized = tokenize(text);
    const auto& tokens = tokenized.tokens;
    if (tokens.empty())
        return text;
    const int count = int(tokens.size());

    std::vector<Analysed> info;
    info.reserve(tokens.size());
    for (const Token& t : tokens)
        info.push_back(analyse(t.word));
    std::vector<bool> sentenceStart(tokens.size(), false);
    std::vector<bool> upper(tokens.size(), false);
    std::vector<bool> hasNumber(tokens.size(), false);
    for (int k = 0; k < count; ++k) {
        upper[size_t(k)] = startsUppercase(info[size_t(k)].parts.core);
        hasNumber[size_t(k)] = containsNumber(info[size_t(k)].parts.core);
        if (k == 0) {
            sentenceStart[0] = true;
            continue;
        }
        if (Text::containsLineBreak(tokens[size_t(k)].ws)) {
            sentenceStart[size_t(k)] = true;
            continue;
        }
        const auto& prev = info[size_t(k - 1)].parts;
        const QString& mark = prev.core.isEmpty() ? prev.prefix : prev.suffix;
        sentenceStart[size_t(k)] = mark.contains(QLatin1Char('.')) || mark.contains(QLatin1Char('!'))
            || mark.contains(QLatin1Char('?')) || mark.contains(QLatin1Char(':'));
    }

    // The spans that pass the term-independent filters, in order of first occurrence; equal words are one span,
    // so a long text that repeats itself is classified once per distinct phrase.
    std::vector<SpanInfo> spans;
    spans.reserve(size_t(count) * 3);
    QHash<QString, size_t> spanOfWords;
    for (int s = 0; s < count; ++s) {
        for (int n = 1; n <= 3 && s + n <= count; ++n) {
            bool clean = true;
            for (int i = s; i < s + n && clean; ++i) {
                const Analysed& a = info[size_t(i)];
                if ((i > s && !a.parts.prefix.isEmpty()) || (i < s + n - 1 && !a.parts.suffix.isEmpty())
                    || a.key.isEmpty() || hasNumber[size_t(i)])
                    clean = false;
            }
            if (!clean)
                continue;
            if (n > 1) {
                int uppers = 0;
                int considered = 0;
                for (int i = s; i < s + n; ++i) {
                    if (i == s && upper[size_t(i)] && sentenceStart[size_t(i)])
                        continue;
                    ++considered;
                    uppers += upper[size_t(i)] ? 1 : 0;
                }
                if (uppers != 0 && uppers != considered)
                    continue;
            }
            size_t keyLength = 0;
            for (int i = s; i < s + n; ++i)
                keyLength += info[size_t(i)].keyCodes.size();
            if (n == 1 && keyLength <= 2)
                continue;
            QStringList words;
            for (int i = s; i < s + n; ++i)
                words.append(info[size_t(i)].parts.core);
            const QString wordsKey = words.join(QChar(0x1F));
            if (const auto known = spanOfWords.constFind(wordsKey); known != spanOfWords.constEnd()) {
                spans[*known].starts.push_back(s);
                continue;
            }
            spanOfWords.insert(wordsKey, spans.size());
            std::vector<QString> keys;
            std::vector<Codes> keyCodes;
            for (int i = s; i < s + n; ++i) {
                keys.push_back(info[size_t(i)].key);
                keyCodes.push_back(info[size_t(i)].keyCodes);
            }
            spans.push_back(makeSpan(s, words, keys, keyCodes));
        }
    }

    // Which terms a span must be classified against. classify refuses every pair that is not identical unless
    // the span holds a rejected word (a distance up to 0.45 may then count, within the threshold unless the
    // phonetic keys are), or, with no function word and a term that is not automatic, the pair is a near miss
    // (equal phonetic keys) or, for several words and a term without a space, a fusion (distance up to 0.25).
    // So terms are found through their key length, then by equal character masks (identity), equal phonetic
    // keys, or a scan with a cheap lower bound of the edit distance (characters one key has and the other
    // lacks) for the kinds that allow a distance. Spans are the outer loop: each is read once while the
    // dictionary's index stays in the cache, so a long text costs its length times what one span costs.
    //
    // Of the results of one span only the best can be accepted: the lowest score, and on equal scores the term
    // listed first (candidates are accepted in that order, and once the best is accepted or blocked, every
    // other result of the same tokens is blocked too). So a span keeps its best result, the lengths nearest its
    // own are tried first, and each later term is compared only as far as it could still score as well.
    const TermIndex& index = preparedTerms(dictionary);
    std::vector<int> visitedBy(index.terms.size(), -1);
    std::vector<Candidate> candidates;
    std::vector<size_t> lengthOrder;
    for (size_t s = 0; s < spans.size(); ++s) {
        SpanInfo& span = spans[s];
        std::optional<PatternMasks> masks;
        std::optional<PatternMasks> phoneticMasks;
        if (span.codes.size() <= 64) {
            masks.emplace(span.codes);
            span.masks = &*masks;
        }
        if (span.phoneticCodes.size() <= 64) {
            phoneticMasks.emplace(span.phoneticCodes);
            span.phoneticMasks = &*phoneticMasks;
        }
        const bool rejectedWord = spanHasInvalidWord(span, isValidWord);
        const bool nearMissable = !rejectedWord && !span.hasFunctionWord;
        int bestTerm = -1;
        Classification best { ReplacementTier::identity, 0 };
        const auto scoreLimit = [&] { return bestTerm < 0 ? std::numeric_limits<double>::infinity() : best.score; };
        const auto visit = [&](int t) {
            if (visitedBy[size_t(t)] == int(s))
                return;
            visitedBy[size_t(t)] = int(s);
            const TermInfo& term = index.terms[size_t(t)];
            std::optional<Classification> c;
            if (span.joinedHash == term.composedHash && span.joined == term.composed) {
                c = Classification { ReplacementTier::identity, 0 };
            } else {
                const bool isAuto = !autoTerms.isEmpty() && autoTerms.contains(term.lowered);
                c = classifyPrepared(span, term, isAuto, codeContext, isValidWord, threshold, scoreLimit());
            }
            if (c && (bestTerm < 0 || c->score < best.score || (c->score == best.score && t < bestTerm))) {
                bestTerm = t;
                best = *c;
            }
        };
        const size_t spanLength = span.codes.size();
        lengthOrder.clear();
        for (size_t distance = 0; distance <= std::max(spanLength, index.byLength.size()); ++distance) {
            if (spanLength + distance < index.byLength.size())
                lengthOrder.push_back(spanLength + distance);
            if (distance > 0 && distance <= spanLength && spanLength - distance < index.byLength.size())
                lengthOrder.push_back(spanLength - distance);
        }
        for (const size_t length : lengthOrder) {
            const TermIndex::ByLength& terms = index.byLength[length];
            if (terms.all.terms.empty())
                continue;
            const double termLength = double(length);
            const double longest = std::max(double(spanLength), termLength);
            if (std::abs(double(spanLength) - termLength) / longest > threshold)
                continue;
            if (const auto it = terms.byMask.constFind(span.mask); it != terms.byMask.constEnd())
                for (const int t : *it)
                    visit(t);
            if (rejectedWord) {
                const int maxEditsRejected = int(std::floor(0.45 * longest + 1e-9));
                const int intLongest = int(longest);
                const int spanPhoneticLength = int(span.phoneticCodes.size());
                size_t k = 0;
                for (const auto& [phoneticLength, end] : terms.all.phoneticRuns) {
                    // Neither distance can come under the best score: the lengths alone differ by more.
                    const double charactersAtLeast = std::abs(double(spanLength) - termLength) / longest;
                    const double phoneticAtLeast = double(std::abs(spanPhoneticLength - phoneticLength))
                        / double(std::max(spanPhoneticLength, phoneticLength));
                    if (std::min(charactersAtLeast, phoneticAtLeast) > scoreLimit()) {
                        k = end;
                        continue;
                    }
                    // As in classifyPrepared: a rejected word ends as a score within the threshold (and within the
                    // best score so far), with the characters within it, or the phonetic keys within it and the
                    // characters within the wider bound. The bounds follow the best score after each comparison.
                    const int phoneticLongest = std::max(spanPhoneticLength, phoneticLength);
                    int maxEditsScored = 0;
                    int maxEditsPhonetic = 0;
                    const auto tighten = [&] {
                        const double scoreBound = std::min(threshold, scoreLimit());
                        maxEditsScored = std::max(0, int(std::floor(scoreBound * longest + 1e-9)));
                        maxEditsPhonetic = int(std::floor(std::clamp(scoreBound, 0.0, 1.0) * phoneticLongest + 1e-9));
                    };
                    tighten();
                    for (; k < end; ++k) {
                        const int bound = maskLowerBound(terms.all.masks[k], span.mask);
                        if (bound > maxEditsRejected
                            || (bound > maxEditsScored
                                && maskLowerBound(terms.all.phoneticMasks[k], span.phoneticMask) > maxEditsScored))
                            continue;
                        if (pairsAllow(span.pairs, terms.all.pairs[k], intLongest, maxEditsScored)
                            || (pairsAllow(
                                    span.phoneticPairs, terms.all.phoneticPairs[k], phoneticLongest, maxEditsPhonetic)
                                && pairsAllow(span.pairs, terms.all.pairs[k], intLongest, maxEditsRejected))) {
                            visit(terms.all.terms[k]);
                            tighten();
                        }
                    }
                }
            }
            if (!nearMissable)
                continue;
            if (const auto it = terms.byPhonetic.constFind(span.phoneticHash); it != terms.byPhonetic.constEnd())
                for (const int t : *it)
                    visit(t);
            if (span.len < 2)
                continue;
            for (size_t k = 0; k < terms.withoutSpace.terms.size(); ++k) {
                const int maxEditsFusion = int(std::floor(std::min(0.25, scoreLimit()) * longest + 1e-9));
                if (maskLowerBound(terms.withoutSpace.masks[k], span.mask) <= maxEditsFusion)
                    visit(terms.withoutSpace.terms[k]);
            }
        }
        if (bestTerm >= 0)
            for (const int start : span.starts)
                candidates.push_back({ start, span.len, index.terms[size_t(bestTerm)].term, best.score, best.tier });
        span.masks = span.phoneticMasks = nullptr;
    }
    if (candidates.empty())
        return text;
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score)
            return a.score < b.score;
        if (a.len != b.len)
            return a.len > b.len;
        return a.start < b.start;
    });
    std::vector<bool> taken(tokens.size(), false);
    std::vector<const Candidate*> acceptedAt(tokens.size(), nullptr);
    for (const Candidate& c : candidates) {
        bool free = true;
        for (int i = c.start; i < c.start + c.len; ++i)
            free = free && !taken[size_t(i)];
        if (!free)
            continue;
        for (int i = c.start; i < c.start + c.len; ++i)
            taken[size_t(i)] = true;
        acceptedAt[size_t(c.start)] = &c;
    }
    QString out;
    for (int k = 0; k < count;) {
        if (const Candidate* c = acceptedAt[size_t(k)]) {
            out += tokens[size_t(k)].ws + info[size_t(k)].parts.prefix + c->term
                + info[size_t(k + c->len - 1)].parts.suffix;
            k += c->len;
        } else {
            out += tokens[size_t(k)].ws + tokens[size_t(k)].word;
            ++k;
        }
    }
    return out + tokenized.trailing;
}

QString TextCorrector::dropRepeats(const QString& text)
{
    const Tokens tokenized = tokenize(text);
    if (tokenized.tokens.size() < 2)
        return text;
    std::vector<Token> out { tokenized.tokens.front() };
    for (size_t i = 1; i < tokenized.tokens.size(); ++i) {
        const Token& current = tokenized.tokens[i];
        Token& last = out.back();
        const WordParts a = splitPunctuation(last.word);
        const WordParts b = splitPunctuation(current.word);
        const QString l1 = Text::toLower(a.core);
        const QString l2 = Text::toLower(b.core);
        if (l1.isEmpty() || l2.isEmpty() || containsNumber(a.core) || containsNumber(b.core)
            || keptReduplications().contains(l1 + QLatin1Char(' ') + l2)) {
            out.push_back(current);
            continue;
        }
        const QString suffix = b.suffix.isEmpty() ? a.suffix : b.suffix;
        if (Text::nfc(l1) == Text::nfc(l2)) {
            last.word = a.prefix + a.core + suffix;
            continue;
        }
        const qsizetype n1 = Text::graphemeCount(l1);
        const qsizetype n2 = Text::graphemeCount(l2);
        const bool firstShorter = n1 < n2;
        const QString& shortWord = firstShorter ? l1 : l2;
        const QString& longWord = firstShorter ? l2 : l1;
        const qsizetype shortLength = std::min(n1, n2);
        const qsizetype longLength = std::max(n1, n2);
        if (shortLength < 3 || longLength > 2 * shortLength) {
            out.push_back(current);
            continue;
        }
        const Codes shortCodes = Text::graphemeCodes(shortWord);
        const Codes longCodes = Text::graphemeCodes(longWord);
        if (std::equal(shortCodes.begin(), shortCodes.end(), longCodes.begin())) {
            last.word = a.prefix + (firstShorter ? b.core : a.core) + suffix;
            continue;
        }
        out.push_back(current);
    }
    QString result;
    for (const Token& t : out)
        result += t.ws + t.word;
    return result + tokenized.trailing;
}

QString TextCorrector::replacePhrases(const QString& text, const QHash<QString, QString>& replacements)
{
    if (replacements.isEmpty())
        return text;
    const Tokens tokenized = tokenize(text);
    const auto& tokens = tokenized.tokens;
    if (tokens.empty())
        return text;
    std::vector<WordParts> parts;
    std::vector<QString> keys;
    for (const Token& t : tokens) {
        parts.push_back(splitPunctuation(t.word));
        keys.push_back(normalizedKey(parts.back().core));
    }
    const size_t count = tokens.size();
    QString out;
    for (size_t i = 0; i < count;) {
        bool replaced = false;
        for (size_t n = 3; n >= 1 && !replaced; --n) {
            if (i + n > count || keys[i].isEmpty())
                continue;
            bool qualifies = true;
            for (size_t k = i; k < i + n && qualifies && n > 1; ++k)
                if ((k > i && !parts[k].prefix.isEmpty()) || (k < i + n - 1 && !parts[k].suffix.isEmpty())
                    || keys[k].isEmpty())
                    qualifies = false;
            if (!qualifies)
                continue;
            QString phrase = keys[i];
            for (size_t k = i + 1; k < i + n; ++k)
                phrase += QLatin1Char(' ') + keys[k];
            const auto hit = replacements.constFind(phrase);
            if (hit == replacements.constEnd())
                continue;
            out += tokens[i].ws + parts[i].prefix + *hit + parts[i + n - 1].suffix;
            i += n;
            replaced = true;
        }
        if (!replaced) {
            out += tokens[i].ws + tokens[i].word;
            ++i;
        }
    }
    return out + tokenized.trailing;
}
