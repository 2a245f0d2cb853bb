/*
 * Keeps one atomic flag saying whether a window of this program has the focus, fed by Qt's focus
 * signal and turned into a Holder on request.
 */
#include "platform/ApplicationKeyboardFocus.h"

#include <QGuiApplication>
#include <QWindow>

ApplicationKeyboardFocus::ApplicationKeyboardFocus()
    : m_ownWindowFocused(std::make_shared<std::atomic<bool>>(false))
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Windows drawn on no display (the offscreen platform's) never hold a desktop's keyboard focus.
    if (!app || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    m_following = true;
    // The signal reports only later changes, so the flag starts from the present state.
    m_ownWindowFocused->store(QGuiApplication::focusWindow() != nullptr);
    // The lambda captures the shared flag and not this object, because the connection lives as
    // long as the application and may outlast it.
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
        [focused = m_ownWindowFocused](QWindow* window) { focused->store(window != nullptr); });
}

std::optional<KeyboardFocus::Holder> ApplicationKeyboardFocus::holder()
{
    if (!m_following)
        return std::nullopt;
    return Holder { m_ownWindowFocused->load() ? Holder::Kind::thisProgram : Holder::Kind::application, 0 };
}
