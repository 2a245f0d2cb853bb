#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// Cuts a byte stream into lines at line feeds, however the stream is divided into pieces. Each byte is
// scanned once, so a long run without a line feed costs no more than its length.
class ByteLineSplitter final {
public:
    // Calls onLine with each complete line (without its line feed) until it returns false; lines not
    // yet delivered stay for the next call.
    void append(QByteArrayView data, const std::function<bool(QByteArray)>& onLine);
    // The bytes after the last line feed (a last line without one).
    [[nodiscard]] bool hasRest() const { return !m_pending.isEmpty(); }
    [[nodiscard]] QByteArray takeRest();

private:
    QByteArray m_pending;
    // How much of m_pending is known to hold no line feed.
    qsizetype m_scanned = 0;
};
