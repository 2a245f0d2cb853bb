/*
 * Turns a dictation into a written instruction by trying ever simpler means. Very short texts are
 * only trimmed; longer ones go to the backend when there is a token and a valid address. Any
 * failure there leads to the local model, and if that gives nothing usable, to the removal of
 * filler words. Screen text is sent only when the words point at the screen. There is no shared
 * state apart from the compiled patterns, and the peers are asked anew on each run.
 */
#include "voiceagent/StructureClient.h"

#include "connectors/ConnectorsClient.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "voiceagent/StructurePeers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

// Limits count UTF-16 units: kTextLimit bounds what is sent to the backend, kPromptLimit what is
// accepted from the backend or the local model.
constexpr qsizetype kTextLimit = 4000;
constexpr qsizetype kPromptLimit = 1600;
constexpr int kMinimumWords = 6;

// Trimming and word counting share this test, so they agree on what separates words.
bool isBreak(QChar ch)
{
    const ushort u = ch.unicode();
    return ch.isSpace() || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

QString trimmedAll(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBreak(text.at(start)))
        ++start;
    while (end > start && isBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString firstCharacters(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // A high surrogate in the last kept place would lose its other half, so it is dropped too: a
    // pair across places 1600 and 1601 leaves 1599 units.
    qsizetype end = limit;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

QString localStructuring(const QString& text, const StructurePeers& peers)
{
    // A missing answer and one of nothing but spaces are treated alike: both fall through to the
    // filler rules, whose result is not cut to kPromptLimit.
    if (const auto answer = peers.transform(text, StructureClient::localInstruction())) {
        const QString trimmed = trimmedAll(*answer);
        if (!trimmed.isEmpty())
            return firstCharacters(trimmed, kPromptLimit);
    }
    return StructureClient::removeFillers(text);
}

} // namespace

namespace StructureClient {

QString localInstruction()
{
    return QStringList {
        QStringLiteral(
            "Trasforma ciò che una persona ha DETTATO a voce in un'istruzione scritta e chiara per un assistente AI."),
        QStringLiteral("NON eseguire e NON rispondere alla richiesta: riscrivila e basta."),
        QStringLiteral("Conserva ogni dettaglio concreto (nomi, numeri, file, comandi, URL) IDENTICO, mai tradotto."),
        QStringLiteral("Togli intercalari e ripetizioni. Se la persona si corregge («anzi», «no aspetta»), vale solo "
                       "l'ultima versione."),
        QStringLiteral("Non inventare passi o vincoli che non sono stati detti."),
        QStringLiteral("Scrivi nella stessa lingua in cui ha parlato, in una riga sola quando basta."),
    }
        .join(QLatin1Char('\n'));
}

bool refersToScreen(const QString& text)
{
    // The neighbours must not be letters, so "qui" does not match inside "quindi" nor "here"
    // inside "there", while punctuation or the end of the text may touch the word.
    static const QRegularExpression kReference(
        QStringLiteral("(^|[^\\p{L}])(quest[oaie]|qui|qua|l'errore|questa riga|queste righe|selezionat[oaie]|"
                       "evidenziat[oaie]|this|these|here|the error|selected|highlighted)([^\\p{L}]|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return kReference.match(text).hasMatch();
}

QString removeFillers(const QString& text)
{
    // The space after a filler is only looked at, not consumed, so it can open the next match: in
    // "ehm allora apri" both fillers go. A comma right after the filler goes with it.
    static const QRegularExpression kFiller(
        QStringLiteral("(^|\\s)(ehm+|uhm+|mmh+|cioè|allora|tipo|insomma|praticamente|diciamo)(?=[\\s,.;:!?]|$),?"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression kBeforeMark(
        QStringLiteral("\\s+([,.;:!?])"), QRegularExpression::UseUnicodePropertiesOption);
    QString s = text;
    // The captured space is put back to keep neighbours apart; the next two steps tidy what is
    // left. "apri il file cioè." becomes "apri il file ." and then "apri il file."
    s.replace(kFiller, QStringLiteral("\\1"));
    s.replace(kSpaces, QStringLiteral(" "));
    s.replace(kBeforeMark, QStringLiteral("\\1"));
    return trimmedAll(s);
}

int wordCount(const QString& text)
{
    int count = 0;
    bool inWord = false;
    for (const QChar ch : text) {
        if (isBreak(ch)) {
            inWord = false;
        } else if (!inWord) {
            // Counted on entering a word, so runs of spaces add nothing: "apri  il file" gives 3.
            inWord = true;
            ++count;
        }
    }
    return count;
}

QString structure(const QString& text, const StructureContext& context, const StructurePeers& peers)
{
    const QString trimmed = trimmedAll(text);
    // Five words return here, before any peer is asked; six go on.
    if (trimmed.isEmpty() || wordCount(trimmed) < kMinimumWords)
        return trimmed;
    const std::optional<QString> token = peers.token();
    if (!token || token->isEmpty()) {
        qv::log(QStringLiteral("voce→AI: nessun token — ripiego locale"));
        return localStructuring(trimmed, peers);
    }
    // Changed on a copy, since the caller's context is const. Without a reference to the screen
    // the selection and the text before the caret stay here, but the window title, application and
    // folder are still sent.
    StructureContext sent = context;
    if (!refersToScreen(trimmed)) {
        sent.selection.clear();
        sent.preceding.clear();
    }
    const QUrl url = ConnectorsClient::urlFor(peers.base(), QStringLiteral("/api/assistant/structure"));
    if (!url.isValid())
        return localStructuring(trimmed, peers);
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = 12s;
    request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    request.headers.append({ "Authorization", "Bearer " + token->toUtf8() });
    // Only the text sent is cut; the local path below still gets the whole trimmed dictation.
    const QJsonObject body { { QStringLiteral("text"), firstCharacters(trimmed, kTextLimit) },
        { QStringLiteral("context"), sent.toJson() } };
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const HttpResult result = HttpClient::perform(request);
    if (result.error == HttpError::none && result.response.status == 200) {
        const QJsonDocument reply = QJsonDocument::fromJson(result.response.body);
        // A body that is not a JSON object yields an empty object here, so both lookups are
        // harmless and isObject() below rejects the reply.
        const QJsonValue prompt = reply.object().value(QStringLiteral("prompt"));
        const QJsonValue fallback = reply.object().value(QStringLiteral("fallback"));
        // The flag may be absent, null or boolean; another type marks the reply as malformed. Its
        // value does not affect the result.
        const bool fallbackOk = fallback.isUndefined() || fallback.isNull() || fallback.isBool();
        if (reply.isObject() && prompt.isString() && fallbackOk) {
            const QString cleaned = trimmedAll(prompt.toString());
            if (!cleaned.isEmpty())
                return firstCharacters(cleaned, kPromptLimit);
        }
    }
    // Also reached with status 200 when the reply was malformed or its prompt blank, so the log
    // can show 200 as the reason.
    const QString why
        = result.error == HttpError::none ? QString::number(result.response.status) : QStringLiteral("rete");
    qv::log(QStringLiteral("voce→AI: worker non disponibile (%1) — ripiego locale").arg(why));
    return localStructuring(trimmed, peers);
}

} // namespace StructureClient
