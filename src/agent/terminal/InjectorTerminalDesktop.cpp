/*
 * Answers desktop questions by passing them to three shared objects: one knows the front
 * application, one finds and raises running ones, and one types. It converts between their
 * application records and TerminalDesktop's, and turns their refusals into text. In
 * injectionBlock, typeText and postKeyStroke a returned string is a refusal, and no value means
 * that nothing stood in the way. The three pointers are used without a null check, so each must be
 * set.
 */
#include "agent/terminal/InjectorTerminalDesktop.h"

#include "core/Injector.h"
#include "platform/AppIdentityTable.h"
#include "platform/DesktopApplications.h"
#include "platform/FrontmostApplication.h"

namespace {
// The values are filled in by position, so their order must follow the fields of
// TerminalDesktop::Application; the last three are all bool, and a swap would still compile.
TerminalDesktop::Application convert(const DesktopApplications::Application& app)
{
    return { app.pid, app.appId, app.regular, app.terminated, app.hidden };
}
} // namespace

InjectorTerminalDesktop::InjectorTerminalDesktop(std::shared_ptr<FrontmostApplication> frontmost,
    std::shared_ptr<DesktopApplications> applications, std::shared_ptr<Injector> injector)
    : m_frontmost(std::move(frontmost))
    , m_applications(std::move(applications))
    , m_injector(std::move(injector))
{
}

bool InjectorTerminalDesktop::isAvailable() const
{
    return m_applications->isAvailable();
}

QString InjectorTerminalDesktop::unavailableReason() const
{
    return m_applications->unavailableReason();
}

std::optional<TerminalDesktop::Application> InjectorTerminalDesktop::frontmostApplication()
{
    // The identity the injector checks against, so the ids compared agree.
    const auto front = m_frontmost->frontmost();
    if (!front)
        return std::nullopt;
    Application app;
    app.pid = qint32(front->pid);
    // An empty id stays unset, so callers see no identity instead of a blank one.
    if (!front->appId.isEmpty())
        app.bundleID = front->appId;
    return app;
}

std::optional<TerminalDesktop::Application> InjectorTerminalDesktop::runningApplication(qint32 pid)
{
    const auto app = m_applications->applicationForPID(pid);
    return app ? std::optional(convert(*app)) : std::nullopt;
}

std::optional<TerminalDesktop::Application> InjectorTerminalDesktop::runningApplication(const QString& bundleID)
{
    // The given id is tried first, then the table's ids in order; the first one found wins.
    for (const QString& id : QStringList { bundleID.toLower() } + AppIdentityTable::linuxIdsFor(bundleID.toLower()))
        if (const auto app = m_applications->applicationForID(id))
            return convert(*app);
    return std::nullopt;
}

bool InjectorTerminalDesktop::activate(const Application& application, bool allWindows)
{
    // Only the pid and the id are passed on; the other fields keep their defaults.
    DesktopApplications::Application app;
    app.pid = application.pid;
    app.appId = application.bundleID;
    return m_applications->activate(app, allWindows);
}

std::optional<QString> InjectorTerminalDesktop::injectionBlock(const std::optional<QString>& expectedBundleID)
{
    const auto block = m_injector->injectionBlock(expectedBundleID);
    return block ? std::optional(block->description()) : std::nullopt;
}

std::optional<QString> InjectorTerminalDesktop::typeText(
    const QString& line, const std::optional<QString>& expectedBundleID)
{
    // A line break would be typed as Shift+Return with that switch on; the line has none anyway.
    const auto block = m_injector->typeText(line, expectedBundleID, false);
    return block ? std::optional(block->description()) : std::nullopt;
}

std::optional<QString> InjectorTerminalDesktop::postKeyStroke(Key key)
{
    // Key has two values, so anything but returnKey is escape.
    const quint32 code = key == Key::returnKey ? 36 : 53;
    if (!m_injector->postKeyStroke(code, 0))
        return QStringLiteral("tasto non inviato");
    return std::nullopt;
}
