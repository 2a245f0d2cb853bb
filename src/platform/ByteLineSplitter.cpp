/*
 * Buffers incoming bytes and hands out each complete line, remembering how far it has searched.
 */
#include "platform/ByteLineSplitter.h"

void ByteLineSplitter::append(QByteArrayView data, const std::function<bool(QByteArray)>& onLine)
{
    m_pending.append(data);
    qsizetype start = 0;
    qsizetype from = m_scanned;
    bool stopped = false;
    for (qsizetype newline; !stopped && (newline = m_pending.indexOf('\n', from)) >= 0;) {
        QByteArray line = m_pending.mid(start, newline - start);
        start = from = newline + 1;
        stopped = !onLine(std::move(line));
    }
    // After "ab\ncd" the rest is "cd" and m_scanned is 5 - 3 = 2, so the next search starts behind
    // it. When onLine stopped the loop, from equals start and the value is 0, because the
    // remaining bytes have not been searched yet.
    m_scanned = (stopped ? from : m_pending.size()) - start;
    // One removal per piece, of what was delivered.
    if (start > 0)
        m_pending.remove(0, start);
}

QByteArray ByteLineSplitter::takeRest()
{
    // The count describes m_pending, so it must return to zero when the buffer is emptied.
    m_scanned = 0;
    return std::exchange(m_pending, QByteArray());
}
