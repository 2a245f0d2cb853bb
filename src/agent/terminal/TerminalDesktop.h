#pragma once

#include <QString>

#include <memory>
#include <optional>

// What the router needs of the desktop: the running applications (on Linux, top-level windows
// grouped by process, keyed by desktop-file id or lower-cased WM_CLASS), raising one, and typing
// into the focused one. Calls come on the main thread.
class TerminalDesktop {
public:
    struct Application {
        qint32 pid = 0;
        std::optional<QString> bundleID;
        bool regular = true; // has windows of its own (a Dock icon on the platform the tables come from)
        bool terminated = false;
        bool hidden = false;
        bool operator==(const Application&) const = default;
    };
    enum class Key { returnKey, escape };

    virtual ~TerminalDesktop() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;

    virtual std::optional<Application> frontmostApplication() = 0;
    virtual std::optional<Application> runningApplication(qint32 pid) = 0;
    virtual std::optional<Application> runningApplication(const QString& bundleID) = 0;
    // Unhides and raises the application's windows; answers whether the request was made.
    virtual bool activate(const Application& application, bool allWindows) = 0;

    // Why typing is blocked right now (another program holds the keyboard), or none.
    virtual std::optional<QString> injectionBlock(const std::optional<QString>& expectedBundleID) = 0;
    // Types one line into the focused window; none on success, else the refusal.
    virtual std::optional<QString> typeText(const QString& line, const std::optional<QString>& expectedBundleID) = 0;
    virtual std::optional<QString> postKeyStroke(Key key) = 0;

    // Answers no application and types nothing, with the reason.
    static std::shared_ptr<TerminalDesktop> makeNull(QString reason);
};
