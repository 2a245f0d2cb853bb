/*
 * Turns typing calls into a transcript instead of key events. typeText() splits the text into
 * graphemes and appends each one as text or as a key token, while postKeyStroke() appends to the
 * same string. The mutex lets a test read or clear the transcript while another thread types.
 */
#include "support/FakeSyntheticTyper.h"

#include <QTextBoundaryFinder>

SyntheticTyper::Result FakeSyntheticTyper::typeText(const QString& text, const Options& options)
{
    Result result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString grapheme = text.mid(start, end - start);
        start = end;
        ++result.graphemesTotal;
        // Later graphemes are still counted, so the totals show how much was lost: "abc" with a
        // limit of 2 gives total 3, sent 2 and an error.
        if (failAfterGraphemes >= 0 && result.graphemesSent >= failAfterGraphemes) {
            result.error = QStringLiteral("display gone");
            continue;
        }
        // Called before the lock is taken, so the hook may itself call transcript() or clear();
        // the mutex is not recursive.
        if (onEachGrapheme)
            onEachGrapheme();
        std::lock_guard lock(m_mutex);
        // "\r\n" is a single grapheme, so it makes one Return, not two.
        if (grapheme == QStringLiteral("\n") || grapheme == QStringLiteral("\r") || grapheme == QStringLiteral("\r\n"))
            m_transcript += options.newlineAsShiftReturn ? QStringLiteral("⟨S-Return⟩") : QStringLiteral("⟨Return⟩");
        else if (grapheme == QStringLiteral("\t"))
            m_transcript += QStringLiteral("⟨Tab⟩");
        else
            m_transcript += grapheme;
        ++result.graphemesSent;
    }
    return result;
}

bool FakeSyntheticTyper::postKeyStroke(quint32 macKeyCode, quint32 carbonModifiers)
{
    if (!available)
        return false;
    std::lock_guard lock(m_mutex);
    // The code is decimal and the mask hexadecimal: code 36 with mask 256 gives ⟨key:36+100⟩.
    m_transcript += QStringLiteral("⟨key:%1+%2⟩").arg(macKeyCode).arg(carbonModifiers, 0, 16);
    return true;
}

QString FakeSyntheticTyper::transcript() const
{
    std::lock_guard lock(m_mutex);
    return m_transcript;
}

void FakeSyntheticTyper::clear()
{
    std::lock_guard lock(m_mutex);
    m_transcript.clear();
}
