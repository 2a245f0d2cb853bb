/*
 * Answers each question with no notch; the atomic exchange keeps the log line to once per object.
 */
#include "core/NotchedScreen.h"

#include "platform/Log.h"

bool NullNotchedScreen::present() const
{
    if (!m_said.exchange(true))
        qv::log(QStringLiteral("schermi: nessuna lettura della notch, si considera assente"));
    return false;
}
