#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Splits a streamed reply into lines on raw bytes (so a character split across two chunks stays
// intact), decodes each line as UTF-8, trims it and hands on the non-empty ones. A line that is
// not valid UTF-8 is dropped. After cancel() nothing more is delivered.
class LineSplitter final {
public:
    using Sink = std::function<void(const QString&)>;
    explicit LineSplitter(Sink sink)
        : m_sink(std::move(sink))
    {
    }

    void feed(const QByteArray& chunk);
    // The last line may lack its line feed.
    void finish();
    void cancel() { m_cancelled = true; }
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

    // Decoded and trimmed, or nothing when not UTF-8 or empty.
    static std::optional<QString> decodeLine(const QByteArray& bytes);

private:
    void deliver(const QByteArray& bytes);

    Sink m_sink;
    QByteArray m_buffer;
    bool m_cancelled = false;
};
