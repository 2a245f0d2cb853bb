#pragma once

#include "engines/EngineTimeouts.h"
#include "platform/HttpClient.h"

#include <QString>

#include <functional>
#include <optional>

// The text of a streamed cleanup, with how it began and ended.
struct StreamOutcome {
    QString text;             // non-empty
    bool quoteOpened = false; // the first delta began with a double quote, which was stripped
    bool incomplete = false;  // the stream did not end normally (not counting the length limit)
};

namespace LineStream {
using Parser = std::function<std::optional<QString>(const QString&)>;
using Feed = std::function<void(const QString&)>;

// Runs a streamed request, hands each delta to feed as it arrives and answers the accumulated
// text; nothing when no text came. Past limit characters the request is cancelled at once; it ends
// after the timeouts' streamWait, and fails when silent for their streamIdle.
std::optional<StreamOutcome> runLineStream(
    HttpRequest request, const Parser& parser, qsizetype limit, const Feed& feed, const EngineTimeouts& timeouts);

// The per-request state of the line handler, exposed for tests.
class DeltaAccumulator final {
public:
    DeltaAccumulator(qsizetype limit, Feed feed)
        : m_limit(limit)
        , m_feed(std::move(feed))
    {
    }
    // Returns false once the limit is passed (the caller then cancels the request).
    bool handleDelta(QString delta);
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] bool quoteOpened() const { return m_quoteOpened; }
    [[nodiscard]] bool limitReached() const { return m_limitReached; }

private:
    qsizetype m_limit;
    Feed m_feed;
    QString m_text;
    qsizetype m_length = 0;
    bool m_started = false;
    bool m_quoteOpened = false;
    bool m_limitReached = false;
};
} // namespace LineStream
