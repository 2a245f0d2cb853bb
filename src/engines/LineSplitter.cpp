/*
 * Buffers raw chunks and delivers a line once its line feed arrives, while finish() flushes an
 * unterminated tail.
 */
#include "engines/LineSplitter.h"

#include <QStringDecoder>

std::optional<QString> LineSplitter::decodeLine(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

void LineSplitter::deliver(const QByteArray& bytes)
{
    if (auto line = decodeLine(bytes); line && m_sink)
        m_sink(*line);
}

void LineSplitter::feed(const QByteArray& chunk)
{
    if (m_cancelled)
        return;
    m_buffer.append(chunk);
    qsizetype start = 0;
    qsizetype newline;
    // Cancellation is tested again before each line, since the sink may cancel halfway through a
    // chunk.
    while (!m_cancelled && (newline = m_buffer.indexOf('\n', start)) >= 0) {
        deliver(m_buffer.mid(start, newline - start));
        start = newline + 1;
    }
    // Keeps the unfinished line: "ab\ncd" delivers "ab" and leaves "cd" for the next chunk.
    m_buffer.remove(0, start);
}

void LineSplitter::finish()
{
    if (m_cancelled)
        return;
    // Emptied before delivery, so a second finish() has nothing to repeat.
    const QByteArray rest = std::exchange(m_buffer, {});
    deliver(rest);
}
