#include "platform/StoredLines.h"

#include <QStringDecoder>

namespace {
// Each line alone, and a byte-order mark kept as a character: a line's text encodes back to its very bytes.
constexpr auto kFlags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
} // namespace

StoredLines StoredLines::decode(const QByteArray& bytes)
{
    StoredLines decoded;
    qsizetype number = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype at = number++;
        if (line.isEmpty())
            continue;
        QStringDecoder utf8(QStringDecoder::Utf8, kFlags);
        QString text = utf8.decode(line);
        if (utf8.hasError()) {
            decoded.m_undecodable.append(line);
            continue;
        }
        decoded.m_lines.append({ at, std::move(text) });
    }
    return decoded;
}

bool StoredLines::isUtf8(QByteArrayView line)
{
    QStringDecoder utf8(QStringDecoder::Utf8, kFlags);
    const QString text = utf8.decode(line); // the result is lazy: converting runs the decoder
    return !utf8.hasError();
}
