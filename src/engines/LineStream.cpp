/*
 * Runs a streamed request and builds the cleaned text from its deltas. Each line goes through the
 * splitter to the parser, and the delta found goes to the accumulator, which feeds it on. When the
 * accumulator reports the limit passed, the splitter is cancelled, and that in turn stops the HTTP
 * stream.
 */
#include "engines/LineStream.h"

#include "engines/EngineReply.h"
#include "engines/EngineTimeouts.h"
#include "engines/LineSplitter.h"
#include "engines/TextUnits.h"
#include "platform/Log.h"

namespace LineStream {

bool DeltaAccumulator::handleDelta(QString delta)
{
    if (m_limitReached || delta.isEmpty())
        return !m_limitReached;
    if (!m_started) {
        // A delta of spaces alone leaves m_started false, so the next one is trimmed as well.
        qsizetype lead = 0;
        while (lead < delta.size() && delta.at(lead).isSpace())
            ++lead;
        delta.remove(0, lead);
        if (delta.isEmpty())
            return true;
        if (delta.startsWith(QLatin1Char('"'))) {
            delta.remove(0, 1);
            m_quoteOpened = true;
            // Counts as started, so a quote opening the next delta is kept as text.
            if (delta.isEmpty()) {
                m_started = true;
                return true;
            }
        }
        m_started = true;
    }
    m_text += delta;
    m_length += TextUnits::graphemeCount(delta);
    if (m_length > m_limit) {
        m_limitReached = true; // the delta that crossed the limit is kept but never typed
        return false;
    }
    if (m_feed)
        m_feed(delta);
    return true;
}

std::optional<StreamOutcome> runLineStream(
    HttpRequest request, const Parser& parser, qsizetype limit, const Feed& feed, const EngineTimeouts& timeouts)
{
    request.timeout = timeouts.streamWait;
    request.stallTimeout = std::chrono::duration_cast<std::chrono::seconds>(timeouts.streamIdle);
    DeltaAccumulator accumulator(limit, feed);
    LineSplitter splitter([&](const QString& line) {
        const auto delta = parser(line);
        if (delta && !accumulator.handleDelta(*delta))
            splitter.cancel();
    });
    const HttpResult result = HttpClient::streamLines(request, [&](const QByteArray& line) {
        QByteArray terminated = line;
        // The splitter delivers only at a line feed; without this one, successive lines would pile
        // up in its buffer.
        terminated.append('\n');
        splitter.feed(terminated);
        return !splitter.isCancelled();
    });
    // refused() goes by the status, so a 2xx stream passes although its body need not be one JSON
    // object.
    if (const EngineReply reply = EngineReply::read(result); reply.refused()) {
        qv::log(QStringLiteral("cleanup: flusso rifiutato (") + reply.failure + QLatin1Char(')'));
        return std::nullopt;
    }
    if (accumulator.text().isEmpty())
        return std::nullopt;
    StreamOutcome outcome;
    outcome.text = accumulator.text();
    outcome.quoteOpened = accumulator.quoteOpened();
    // Passing the limit cancels the request on purpose, so that ending is not reported as
    // incomplete.
    outcome.incomplete = !accumulator.limitReached() && (result.error != HttpError::none || !result.ok());
    // Only a text whose opening quote was stripped loses its closing one. The feed has already
    // received that last quote.
    if (outcome.quoteOpened && outcome.text.endsWith(QLatin1Char('"')))
        outcome.text.chop(1);
    return outcome;
}

} // namespace LineStream
