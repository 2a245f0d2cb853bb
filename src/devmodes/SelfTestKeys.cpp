/*
 * Stands in for the dictation keys when none are wired: each press, release or notice call ends in
 * one log line naming that call, and no key event is produced. A self-test driven through it runs
 * to its end.
 */
#include "devmodes/SelfTestKeys.h"

#include "platform/Log.h"

namespace {
// key is the calling method's own name, in plain ASCII as QLatin1String expects.
void notPressed(const char* key)
{
    qv::log(QStringLiteral("selftest: nessun tasto collegato, %1 non premuto").arg(QLatin1String(key)));
}
} // namespace

void NullSelfTestKeys::sendBarePress()
{
    notPressed("sendBarePress");
}

void NullSelfTestKeys::sendBareRelease()
{
    notPressed("sendBareRelease");
}

void NullSelfTestKeys::bareOptionPressed()
{
    notPressed("bareOptionPressed");
}

void NullSelfTestKeys::hotkeyPressed()
{
    notPressed("hotkeyPressed");
}

void NullSelfTestKeys::hotkeyReleased()
{
    notPressed("hotkeyReleased");
}

void NullSelfTestKeys::sendHotkeyUpThenBareRelease()
{
    notPressed("sendHotkeyUpThenBareRelease");
}

void NullSelfTestKeys::sendOtherKey()
{
    notPressed("sendOtherKey");
}

void NullSelfTestKeys::forgetPauseNotice()
{
    notPressed("forgetPauseNotice");
}
