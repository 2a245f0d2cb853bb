#include "textproc/TextCorrector.h"

#include "platform/Text.h"

#include <algorithm>

namespace {

using Codes = std::vector<char32_t>;

// Italian lines first, then English; folded and lower-cased when the set is built.
const char* const kFunctionWords = R"(il lo la i gli le un uno una di a da in con su per tra fra del dello della dei degli delle al allo alla ai agli alle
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
    static const QSet<QString> set{
        QStringLiteral("piano piano"), QStringLiteral("pian piano"), QStringLiteral("via via"),
        QStringLiteral("poco poco"),   QStringLiteral("appena appena"), QStringLiteral("quasi quasi"),
        QStringLiteral("adagio adagio"), QStringLiteral("forte forte"), QStringLiteral("man mano"),
    };
    return set;
}

double levenshtein(const Codes& a, const Codes& b)
{
    if (a.empty() || b.empty())
        return (a.empty() && b.empty()) ? 0.0 : 1.0;
    std::vector<int> previous(b.size() + 1);
    std::vector<int> current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
        }
        std::swap(previous, current);
    }
    return double(previous[b.size()]) / double(std::max(a.size(), b.size()));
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

// The classification once the keys are known; shared by classify and correct.
std::optional<TextCorrector::Classification> classifyKeys(const QStringList& words, const std::vector<QString>& wordKeys,
                                                          const std::vector<Codes>& wordKeyCodes, const QString& spanKey,
                                                          const Codes& spanCodes, const QString& term,
                                                          const Codes& termCodes, bool isAuto, bool codeContext,
                                                          const TextCorrector::WordPredicate& isValidWord,
                                                          double threshold)
{
    using Tier = TextCorrector::ReplacementTier;
    const auto valid = [&](const QString& w) { return isValidWord && isValidWord(w); };
    if (termCodes.size() <= 2 || spanCodes.empty())
        return std::nullopt;
    const double d = levenshtein(spanCodes, termCodes);
    if (d == 0) {
        if (words.size() > 1)
            return TextCorrector::Classification{Tier::identity, 0};
        if (codeContext || valid(spanKey))
            return std::nullopt;
        return TextCorrector::Classification{Tier::identity, 0};
    }
    if (d > 0.45)
        return std::nullopt;
    const bool capitalized = TextCorrector::allCapitalized(words);
    if (d > 0.2 && capitalized)
        return std::nullopt;
    if (isAuto && (startsUppercase(term) || capitalized || words.isEmpty()))
        return std::nullopt;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (wordKeyCodes[size_t(i)].size() < 2)
            continue;
        if (valid(words.at(i)))
            continue;
        const double score = isAuto ? d : std::min(d, levenshtein(phonetic(spanCodes), phonetic(termCodes)));
        if (score <= threshold)
            return TextCorrector::Classification{Tier::nonWord, score};
        return std::nullopt;
    }
    if (isAuto)
        return std::nullopt;
    for (const QString& key : wordKeys)
        if (TextCorrector::isFunctionWord(Text::foldDiacritics(key)))
            return std::nullopt;
    if (words.size() >= 2 && !term.contains(QLatin1Char(' ')) && !valid(spanKey) && d <= 0.25)
        return TextCorrector::Classification{Tier::fusion, d};
    if (spanCodes.size() >= 5 && d <= 0.2 && phonetic(spanCodes) == phonetic(termCodes))
        return TextCorrector::Classification{Tier::nearMiss, d};
    return std::nullopt;
}

} // namespace

QString TextCorrector::tierRawValue(ReplacementTier tier)
{
    switch (tier) {
    case ReplacementTier::identity: return QStringLiteral("R0");
    case ReplacementTier::nonWord: return QStringLiteral("R1");
    case ReplacementTier::fusion: return QStringLiteral("R1F");
    case ReplacementTier::nearMiss: return QStringLiteral("R2");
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
    static const std::vector<ReplacementTier> tiers{ReplacementTier::identity, ReplacementTier::nonWord,
                                                    ReplacementTier::fusion, ReplacementTier::nearMiss};
    return tiers;
}

TextCorrector::Tokens TextCorrector::tokenize(const QString& text)
{
    Tokens out;
    QString ws;
    QString word;
    for (const QString& g : Text::graphemes(text)) {
        if (Text::isWhitespace(g)) {
            if (!word.isEmpty()) {
                out.tokens.push_back({ws, word});
                ws.clear();
                word.clear();
            }
            ws += g;
        } else {
            word += g;
        }
    }
    if (!word.isEmpty())
        out.tokens.push_back({ws, word});
    else
        out.trailing = ws;
    return out;
}

TextCorrector::WordParts TextCorrector::splitPunctuation(const QString& word)
{
    const QStringList chars = Text::graphemes(word);
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (Text::isLetterOrNumber(chars.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return {word, {}, {}};
    const auto join = [&](qsizetype from, qsizetype to) {
        QString s;
        for (qsizetype i = from; i < to; ++i)
            s += chars.at(i);
        return s;
    };
    return {join(0, first), join(first, last + 1), join(last + 1, chars.size())};
}

QString TextCorrector::normalizedKey(const QString& text)
{
    QString out;
    for (const QString& g : Text::graphemes(Text::toLower(text)))
        if (Text::isLetterOrNumber(g))
            out += g;
    return Text::nfc(out);
}

double TextCorrector::normalizedDistance(const QString& a, const QString& b)
{
    return levenshtein(Text::graphemeCodes(a), Text::graphemeCodes(b));
}

QString TextCorrector::phoneticKey(const QString& key)
{
    const QStringList chars = Text::graphemes(Text::nfc(key));
    const Codes codes = Text::graphemeCodes(key);
    QHash<char32_t, QString> spelled{{U't', QStringLiteral("t")}, {U'i', QStringLiteral("i")}};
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
                                                                     bool isAuto, bool codeContext,
                                                                     const WordPredicate& isValidWord, double threshold)
{
    std::vector<QString> keys;
    std::vector<Codes> keyCodes;
    QString spanKey;
    for (const QString& w : spanWords) {
        keys.push_back(normalizedKey(w));
        keyCodes.push_back(Text::graphemeCodes(keys.back()));
        spanKey += keys.back();
    }
    const QString termKey = normalizedKey(term);
    return classifyKeys(spanWords, keys, keyCodes, spanKey, Text::graphemeCodes(spanKey), term,
                        Text::graphemeCodes(termKey), isAuto, codeContext, isValidWord, threshold);
}

QString TextCorrector::correct(const QString& text, const QStringList& dictionary, const QSet<QString>& autoTerms,
                               const WordPredicate& isValidWord, bool codeContext, double threshold)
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

    // The spans that pass the term-independent filters, in (start, length) order.
    struct Span {
        int start;
        int len;
        QStringList words;
        std::vector<QString> keys;
        std::vector<Codes> keyCodes;
        QString key;
        Codes codes;
        QString joined;
    };
    std::vector<Span> spans;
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
            Span span{s, n, {}, {}, {}, {}, {}, {}};
            for (int i = s; i < s + n; ++i) {
                span.words.append(info[size_t(i)].parts.core);
                span.keys.push_back(info[size_t(i)].key);
                span.keyCodes.push_back(info[size_t(i)].keyCodes);
                span.key += info[size_t(i)].key;
                span.codes.insert(span.codes.end(), info[size_t(i)].keyCodes.begin(), info[size_t(i)].keyCodes.end());
            }
            if (n == 1 && span.codes.size() <= 2)
                continue;
            span.joined = Text::nfc(span.words.join(QLatin1Char(' ')));
            spans.push_back(std::move(span));
        }
    }

    std::vector<Candidate> candidates;
    for (const QString& term : dictionary) {
        const Codes termCodes = Text::graphemeCodes(normalizedKey(term));
        if (termCodes.size() < 3)
            continue;
        const QString termComposed = Text::nfc(term);
        bool isAuto = false;
        bool autoKnown = false;
        for (const Span& span : spans) {
            const double a = double(span.codes.size());
            const double b = double(termCodes.size());
            if (std::abs(a - b) / std::max(a, b) > threshold)
                continue;
            if (span.joined == termComposed) {
                candidates.push_back({span.start, span.len, term, 0, ReplacementTier::identity});
                continue;
            }
            if (!autoKnown) {
                isAuto = autoTerms.contains(Text::toLower(term));
                autoKnown = true;
            }
            if (const auto c = classifyKeys(span.words, span.keys, span.keyCodes, span.key, span.codes, term,
                                            termCodes, isAuto, codeContext, isValidWord, threshold))
                candidates.push_back({span.start, span.len, term, c->score, c->tier});
        }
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
    std::vector<Token> out{tokenized.tokens.front()};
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
