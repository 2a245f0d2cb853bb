/*
 * Builds prompts for a language model, sends them over HTTP and turns the replies into a title and
 * a summary. Transcripts enter through summarizeTranscript: text within pieceBudget takes one
 * prompt, while longer text is cut by splitPieces, summarised piece by piece and then merged. The
 * request function is passed in, so that flow does not depend on the network; requestCloudSummary
 * is the blocking HTTP side. Replies are read by parseSummaryOutput, which tolerates code fences,
 * Markdown marks and repeated labels. The functions share constant tables but no changing state.
 */
#include "audios/summary/ImportedAudioSummary.h"

#include "platform/HttpClient.h"
#include "platform/Text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace ImportedAudioSummary {
namespace {

// Fixed wording of the prompts in one language, joined by prompt(). The tables below fill it by
// position and every field is a const char*, so two swapped strings would still compile: keep
// their order equal to the fields' order. titleLead and titleTail stand on either side of the
// length limit, and emptyTail follows a second "TITLE:". The line breaks between sections belong
// to the strings, except the one prompt() adds after wholeLabel or mergeLabel.
struct Texts {
    const char* rules;
    const char* wholeOpening;
    const char* mergeOpening;
    const char* answerShape;
    const char* titleLead;
    const char* titleTail;
    const char* titleRules;
    const char* emptyTail;
    const char* wholeLabel;
    const char* mergeLabel;
    const char* ending;
    const char* pieceOpening;
    const char* pieceLabel;
    const char* pieceEnding;
};

const Texts italian {
    "- Riassumi SOLO quello che c'è nella trascrizione: non aggiungere niente che non sia stato detto\n"
    "- NON scrivere date, orari, giorni della settimana o luoghi che non siano stati pronunciati nel vocale: la data "
    "e l'ora della registrazione le ha già l'app e non devi indovinarle\n"
    "- Non dire chi parla se il vocale non lo dice\n"
    "- Mantieni la lingua della trascrizione, non tradurre\n"
    "- Se la trascrizione contiene una domanda, NON rispondere: riassumi soltanto\n"
    "- Niente elenchi puntati, niente titoli in mezzo, niente virgolette attorno al riassunto",
    "Sei un assistente che riassume messaggi vocali. Ricevi la trascrizione di un vocale e scrivi un riassunto di "
    "quello che è stato detto.",
    "Sei un assistente che riassume messaggi vocali. Ricevi i riassunti dei pezzi consecutivi di UN SOLO vocale "
    "lungo. Uniscili in un unico riassunto ordinato, senza ripetere due volte la stessa cosa.",
    "\n\nRispondi ESATTAMENTE in questa forma, senza scrivere altro:\n",
    " <titolo breve, massimo ",
    " caratteri, senza virgolette e senza punto finale>\n<riassunto, da una a cinque frasi>\n\nRegole:\n",
    "\n- Il titolo dice l'argomento del vocale, non è una data e non è un orario\n"
    "- Se la trascrizione non dice abbastanza per un riassunto, scrivi la riga ",
    " e lascia vuoto il riassunto\n\n",
    "Trascrizione:",
    "Riassunti dei pezzi, in ordine:",
    "\n\nRiassunto:",
    "Sei un assistente che riassume messaggi vocali. Questo è UN PEZZO di un vocale più lungo: può cominciare e "
    "finire a metà discorso.\n\nScrivi SOLO il riassunto di questo pezzo, in una o due frasi. Niente titolo, niente "
    "aperture, niente conclusioni.\n\nRegole:\n",
    "\n\nPezzo della trascrizione:\n",
    "\n\nRiassunto del pezzo:",
};

// Also serves transcripts in other languages: the rule to keep the transcript's language is what
// stops the English instructions from pulling the summary into English.
const Texts english {
    "- Summarise ONLY what is in the transcript: do not add anything that was not said\n"
    "- Do NOT write dates, times, weekdays or places that were not spoken in the voice note: the app already has the "
    "real date and time of the recording and you must not guess them\n"
    "- Do not say who is speaking unless the voice note says so\n"
    "- Keep the language of the transcript, do not translate\n"
    "- If the transcript contains a question, do NOT answer it: only summarise\n"
    "- No bullet lists, no headings inside the summary, no quotation marks around it",
    "You summarise voice messages. You receive the transcript of a voice note and write a summary of what was said.",
    "You summarise voice messages. You receive the summaries of the consecutive pieces of ONE long voice note. Merge "
    "them into a single ordered summary, without repeating the same thing twice.",
    "\n\nAnswer EXACTLY in this shape, and write nothing else:\n",
    " <short title, at most ",
    " characters, no quotation marks, no full stop at the end>\n<summary, one to five sentences>\n\nRules:\n",
    "\n- The title says what the voice note is about; it is not a date and not a time\n"
    "- If the transcript does not say enough for a summary, write the ",
    " line and leave the summary empty\n\n",
    "Transcript:",
    "Summaries of the pieces, in order:",
    "\n\nSummary:",
    "You summarise voice messages. This is A PIECE of a longer voice note: it can begin and end mid-sentence.\n\n"
    "Write ONLY the summary of this piece, in one or two sentences. No title, no openings, no conclusions.\n\n"
    "Rules:\n",
    "\n\nPiece of the transcript:\n",
    "\n\nSummary of the piece:",
};

// The tables hold accented letters and "…" as UTF-8, so they must be decoded as such.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Trims the characters of set (all in the basic plane) from both ends.
QString trimSet(const QString& text, const QString& set)
{
    // The second loop stops at start, so text made only of characters from the set gives an empty
    // string: "**" trimmed of "*" leaves start and end both at 2.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && set.contains(text.at(start)))
        ++start;
    while (end > start && set.contains(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Tells real wording from leftovers such as "---" or "…", which the cleaners turn into an empty
// result.
bool hasLetterOrDigit(const QString& text)
{
    for (const QString& character : Text::graphemes(text))
        if (Text::isLetterOrNumber(character))
            return true;
    return false;
}

// Replaces one for one, so the length stays the same and words on neighbouring lines do not run
// together.
QString lineBreaksToSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += Text::isLineBreak(c.unicode()) ? QChar(u' ') : c;
    return out;
}

// Removes one pair, and only when both ends have it, so a quotation that merely opens or closes
// the text keeps its mark. The length test leaves a bare "" alone.
QString dropFirstAndLastQuote(const QString& text)
{
    if (text.startsWith(u'"') && text.endsWith(u'"') && Text::graphemeCount(text) > 2)
        return text.mid(1, text.size() - 2);
    return text;
}

QString dropTrailing(QString text, const QString& set)
{
    while (!text.isEmpty() && set.contains(text.back()))
        text.chop(1);
    return text;
}

// Keys are lower case because parseTitleLine lowers the label before looking it up. Several
// languages are listed since a model may translate the "TITLE:" it was asked for.
const QStringList titleKeys { QStringLiteral("title"), QStringLiteral("titolo"), QStringLiteral("titre"),
    QStringLiteral("título"), QStringLiteral("titel") };

// Where a piece of the window [from, to) of graphemes ends: after the last boundary of the first kind
// that has one, else at the window's end.
qsizetype findPieceCut(const QStringList& g, qsizetype from, qsizetype to)
{
    // Looks at the first code point because one user-perceived character can hold several, as CR
    // LF does.
    const auto isBreak = [&](qsizetype i) { return Text::isLineBreak(Text::firstScalar(g[i])); };
    const auto isSpace = [&](qsizetype i) { return Text::isWhitespace(g[i]); };
    const auto isSentenceEnd
        = [&](qsizetype i) { return g[i] == u"." || g[i] == u"!" || g[i] == u"?" || g[i] == u"…"; };
    // Best boundary first: a blank line, a sentence end followed by space, a line break, then any
    // space. Each test reads i - 1, hence the i > from guard.
    const std::function<bool(qsizetype)> kinds[] = {
        [&](qsizetype i) { return i > from && isBreak(i) && isBreak(i - 1); },
        [&](qsizetype i) { return i > from && isSpace(i) && isSentenceEnd(i - 1); },
        [&](qsizetype i) { return i > from && isBreak(i); },
        [&](qsizetype i) { return i > from && isSpace(i); },
    };
    // The kind is the outer loop, so a blank line early in the window wins over a plain space near
    // its end. Searching backwards makes the piece as long as that kind allows. The separator
    // stays with the left piece: in "Ciao. Come" the space at 5 ends a sentence, so the cut is 6.
    // A cut is always past from, which lets splitPieces advance.
    for (const auto& boundary : kinds)
        for (qsizetype i = to - 1; i > from; --i)
            if (boundary(i))
                return i + 1;
    return to;
}

// A request's answer read as one summary: the model's text parsed, or badOutput.
ImportedAudioAIResult<Result> parsedAnswer(const ImportedAudioAIResult<QString>& answer)
{
    // A failed request keeps its own reason; badOutput is for a reply that arrived but held no
    // usable summary.
    if (!answer.isOk())
        return ImportedAudioAIResult<Result>::failed(*answer.failure());
    if (const auto parsed = parseSummaryOutput(answer.value()))
        return ImportedAudioAIResult<Result>::ok(*parsed);
    return ImportedAudioAIResult<Result>::failed(ImportedAudioAIFailure::badOutput);
}

} // namespace

QString prompt(PromptKind kind, const QString& language, const QString& text)
{
    const Texts& t = language == u"it" ? italian : english;
    // A piece prompt asks for no title, so its reply is cleaned as plain text and does not go
    // through parseSummaryOutput.
    if (kind == PromptKind::piece)
        return u(t.pieceOpening) + u(t.rules) + u(t.pieceLabel) + text + u(t.pieceEnding);
    const bool whole = kind == PromptKind::whole;
    // "TITLE:" is the same in both languages and appears twice: in the answer's shape and in the
    // instruction for a transcript with too little to say. Changing it means keeping its
    // lower-case form in titleKeys.
    return u(whole ? t.wholeOpening : t.mergeOpening) + u(t.answerShape) + QStringLiteral("TITLE:") + u(t.titleLead)
        + QString::number(titleLength) + u(t.titleTail) + u(t.rules) + u(t.titleRules) + QStringLiteral("TITLE:")
        + u(t.emptyTail) + u(whole ? t.wholeLabel : t.mergeLabel) + QStringLiteral("\n") + text + u(t.ending);
}

int pieceBudget(const QString& language)
{
    // Measures the three prompts with empty text, so the result follows any change to the wording.
    // If the longest took 1200 characters, the budget would be 8000 - 1200 - 200 = 6600; if it
    // took 7400, the 400 left would be raised to the floor of 500.
    qsizetype longest = 0;
    for (const PromptKind kind : { PromptKind::whole, PromptKind::piece, PromptKind::merge })
        longest = std::max(longest, Text::graphemeCount(prompt(kind, language, {})));
    return std::max(int(promptCeiling - longest - promptReserve), smallestPieceBudget);
}

QStringList splitPieces(const QString& text, int budget)
{
    if (text.isEmpty())
        return {};
    const QStringList g = Text::graphemes(text);
    // A budget of zero or less means no cutting. It also keeps the loop below from running with a
    // window that cannot advance.
    if (budget <= 0 || g.size() <= budget)
        return { text };
    QStringList pieces;
    qsizetype position = 0;
    const auto join = [&](qsizetype from, qsizetype to) {
        QString piece;
        for (qsizetype i = from; i < to; ++i)
            piece += g[i];
        return piece;
    };
    // Pieces are consecutive and keep their whitespace, so nothing is lost between them. The loop
    // ends with between 1 and budget characters left, and these form the last piece.
    while (g.size() - position > budget) {
        const qsizetype cut = findPieceCut(g, position, position + budget);
        pieces.append(join(position, cut));
        position = cut;
    }
    pieces.append(join(position, g.size()));
    return pieces;
}

ImportedAudioAIResult<Result> summarizeTranscript(
    const QString& transcript, const QString& language, const Request& request)
{
    // Trimmed before measuring, so surrounding blanks cannot push a short transcript over the
    // budget. A blank one fails without a request.
    const QString text = Text::trimWhitespace(transcript);
    if (text.isEmpty())
        return ImportedAudioAIResult<Result>::failed(ImportedAudioAIFailure::badOutput);
    const int budget = pieceBudget(language);
    QStringList pieces = splitPieces(text, budget);
    if (pieces.size() < 2)
        return parsedAnswer(request(prompt(PromptKind::whole, language, text)));
    // Each round summarises the pieces in order and joins the results. If the joined text fits one
    // prompt it is merged; otherwise it is cut again and becomes the next round's input.
    for (int round = 0;;) {
        QStringList summaries;
        std::optional<ImportedAudioAIFailure> firstFailure;
        for (const QString& raw : pieces) {
            const QString piece = Text::trimWhitespace(raw);
            // A cut can leave a piece of nothing but whitespace, which is not worth a request.
            if (piece.isEmpty())
                continue;
            const ImportedAudioAIResult<QString> answer = request(prompt(PromptKind::piece, language, piece));
            if (!answer.isOk()) {
                // A failed piece does not stop the others, and value_or keeps the earliest reason.
                // That reason is returned only if the round yields no summary at all; otherwise
                // the merge works from the pieces that succeeded.
                firstFailure = firstFailure.value_or(*answer.failure());
                continue;
            }
            const QString summary = cleanSummaryText(stripCodeFence(answer.value()));
            if (summary.isEmpty())
                firstFailure = firstFailure.value_or(ImportedAudioAIFailure::badOutput);
            else
                summaries.append(summary);
        }
        // The fallback applies when no failure was recorded, that is, when every piece was blank.
        if (summaries.isEmpty())
            return ImportedAudioAIResult<Result>::failed(
                firstFailure.value_or(ImportedAudioAIFailure::serviceUnavailable));
        // Joined by line breaks, which findPieceCut prefers to plain spaces if this text has to be
        // cut again.
        const QString joined = summaries.join(u'\n');
        pieces = splitPieces(joined, budget);
        if (pieces.size() < 2)
            return parsedAnswer(request(prompt(PromptKind::merge, language, joined)));
        // Nothing forces a model's summaries to be shorter than their pieces, so the rounds are
        // bounded. With maxRounds at 3, text still too long after the third round fails.
        if (++round == maxRounds)
            return ImportedAudioAIResult<Result>::failed(ImportedAudioAIFailure::badOutput);
    }
}

ImportedAudioAIResult<QString> parseCloudResponse(int status, const QByteArray& body)
{
    // Status 0 stands for no HTTP answer and is reported as offline. Codes outside 2xx without a
    // case of their own, such as 500 or 404, become serviceUnavailable.
    if (status < 200 || status > 299) {
        if (status == 0)
            return ImportedAudioAIResult<QString>::failed(ImportedAudioAIFailure::offline);
        if (status == 401)
            return ImportedAudioAIResult<QString>::failed(ImportedAudioAIFailure::sessionExpired);
        if (status == 429)
            return ImportedAudioAIResult<QString>::failed(ImportedAudioAIFailure::rateLimited);
        return ImportedAudioAIResult<QString>::failed(ImportedAudioAIFailure::serviceUnavailable);
    }
    // Invalid JSON gives a null document whose object is empty, so it ends as badOutput like a
    // missing or blank "text". The text is returned untrimmed; the parsers do the cleaning.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue text = document.object().value(QStringLiteral("text"));
    if (document.isObject() && text.isString() && !Text::trimWhitespace(text.toString()).isEmpty())
        return ImportedAudioAIResult<QString>::ok(text.toString());
    return ImportedAudioAIResult<QString>::failed(ImportedAudioAIFailure::badOutput);
}

ImportedAudioAIResult<QString> requestCloudSummary(const QUrl& url, const QString& prompt, const QString& token)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = std::chrono::seconds(requestTimeoutSeconds);
    request.headers = { { "Content-Type", "application/json" }, { "Authorization", "Bearer " + token.toUtf8() },
        { "X-QV-Platform", "linux" } };
    request.body = QJsonDocument(QJsonObject { { QStringLiteral("prompt"), prompt } }).toJson(QJsonDocument::Compact);
    const HttpResult result = HttpClient::perform(request);
    // No transport error only means that a response came back; its status is still to be judged. A
    // timeout counts as offline, the same as a failed connection.
    switch (result.error) {
    case HttpError::none:
        return parseCloudResponse(result.response.status, result.response.body);
    case HttpError::connectionFailed:
    case HttpError::timedOut:
        return ImportedAudioAIResult<QString>::failed(ImportedAudioAIFailure::offline);
    default:
        return ImportedAudioAIResult<QString>::failed(ImportedAudioAIFailure::serviceUnavailable);
    }
}

std::optional<Result> parseSummaryOutput(const QString& output)
{
    const QString o = Text::trimWhitespace(stripCodeFence(output));
    if (o.isEmpty())
        return std::nullopt;
    // CR LF comes first in the pattern so that it splits once instead of leaving an empty line
    // between its halves.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\u000B\u000C\u0085\u2028\u2029]"));
    QStringList lines = o.split(lineBreak);
    QString title;
    QString body = o;
    // Only the first line with content may be the title; a later "Title:" belongs to the summary.
    // For "TITLE: Spesa\nComprare il pane" the first line is removed and the body is "Comprare il
    // pane". Without a title line the body stays the whole text.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (Text::trimSpacesAndTabs(lines[i]).isEmpty())
            continue;
        if (const auto found = parseTitleLine(lines[i])) {
            title = *found;
            lines.removeAt(i);
            body = Text::trimWhitespace(lines.join(u'\n'));
        }
        break;
    }
    const QString text = cleanSummaryText(body);
    // A title with no summary under it counts as no result. This is the form the prompt asks for
    // when the transcript says too little.
    if (text.isEmpty())
        return std::nullopt;
    QString cleanTitle = cleanSummaryTitle(title);
    if (cleanTitle.isEmpty())
        cleanTitle = titleFromSummary(text);
    return Result { cleanTitle, text };
}

QString stripCodeFence(const QString& text)
{
    QString s = Text::trimWhitespace(text);
    // Unfenced text is returned exactly as given, without the trim.
    if (!s.startsWith(QStringLiteral("```")))
        return text;
    // Drops the whole opening line, since a language tag may follow the backticks. The last fence
    // then ends the content, and a reply cut off before its closing fence keeps everything that is
    // left.
    const qsizetype lineEnd = s.indexOf(u'\n');
    if (lineEnd >= 0)
        s = s.mid(lineEnd + 1);
    const qsizetype closing = s.lastIndexOf(QStringLiteral("```"));
    if (closing >= 0)
        s = s.left(closing);
    return s;
}

std::optional<QString> parseTitleLine(const QString& line)
{
    // Models often decorate the label. "**Title:** Spesa" becomes "Title:** Spesa", the key is
    // "title", and "** Spesa" is returned for cleanSummaryTitle to finish. The key is trimmed
    // again for the form "**Title**: Spesa".
    const QString trimmed = trimSet(line, QStringLiteral(" \t*#_-•>"));
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QString key = trimSet(trimmed.left(colon), QStringLiteral(" \t*#_")).toLower();
    if (!titleKeys.contains(key))
        return std::nullopt;
    return trimmed.mid(colon + 1);
}

QString cleanSummaryText(const QString& input)
{
    QString text = Text::trimWhitespace(input);
    // A model may repeat the label that ended its prompt. Each prefix is tried once in this order,
    // on the text left by the one before.
    for (const QString& prefix : { QStringLiteral("riassunto:"), QStringLiteral("summary:"),
             QStringLiteral("riassunto del pezzo:"), QStringLiteral("summary of the piece:") })
        if (text.toLower().startsWith(prefix))
            text = Text::trimWhitespace(text.mid(prefix.size()));
    if (text.startsWith(u'"') && text.endsWith(u'"') && Text::graphemeCount(text) > 2)
        text = Text::trimWhitespace(text.mid(1, text.size() - 2));
    // An empty string tells callers there is no usable summary. Two characters or fewer, such as
    // "OK", count as none.
    if (!hasLetterOrDigit(text) || Text::graphemeCount(text) <= 2)
        return {};
    return text;
}

QString cleanSummaryTitle(const QString& input)
{
    const QString quotes = QStringLiteral(" \t\"'«»“”");
    QString title = trimSet(lineBreaksToSpaces(input), QStringLiteral(" \t*#_"));
    // Quotes are trimmed before and after the punctuation because either can be outermost:
    // "Spesa". with its full stop outside loses the opening quote, then the full stop, then the
    // closing quote.
    title = trimSet(dropFirstAndLastQuote(title), quotes);
    title = trimSet(dropTrailing(title, QStringLiteral(".,;:")), quotes);
    if (!hasLetterOrDigit(title))
        return {};
    return clampSummaryTitle(title);
}

QString titleFromSummary(const QString& text)
{
    QString title = Text::trimWhitespace(lineBreaksToSpaces(text));
    // Each stop shortens what the previous one left, so the title ends before the earliest of the
    // four. The space in each stop keeps "3.5" whole; punctuation at the very end is dropped
    // afterwards.
    for (const QString& stop :
        { QStringLiteral(". "), QStringLiteral("! "), QStringLiteral("? "), QStringLiteral("; ") })
        if (const qsizetype at = title.indexOf(stop); at >= 0)
            title = title.left(at);
    title = Text::trimSpacesAndTabs(dropTrailing(title, QStringLiteral(".,;:!?")));
    return clampSummaryTitle(title);
}

QString clampSummaryTitle(const QString& title, int limit)
{
    const QStringList g = Text::graphemes(title);
    if (g.size() <= limit)
        return title;
    // One place is kept for the ellipsis, so the result stays within limit. At 40, 39 characters
    // are kept and cut back to the last space if its index is above 13. With an earlier space,
    // cutting there would leave too little, so the word is broken instead.
    QStringList kept = g.mid(0, limit - 1);
    const qsizetype space = kept.lastIndexOf(QStringLiteral(" "));
    if (space >= 0 && space > limit / 3)
        kept = kept.mid(0, space);
    return kept.join(QString()) + QStringLiteral("…");
}

} // namespace ImportedAudioSummary
