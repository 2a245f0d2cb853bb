#pragma once

#include <QRect>
#include <QString>

#include <memory>
#include <optional>

// Who owns the active window. `appId` is the key of every per-application table: the desktop-file
// id when the application announces one (org.gnome.Terminal, org.mozilla.firefox, code), else the
// lower-cased WM_CLASS class.
struct ApplicationIdentity {
    QString appId;
    QString wmClass;
    QString name;
    qint64 pid = 0;
    quint64 windowId = 0;
    bool operator==(const ApplicationIdentity&) const = default;
};

class FrontmostApplication {
public:
    virtual ~FrontmostApplication() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // None when there is no active window or it cannot be read in time.
    [[nodiscard]] virtual std::optional<ApplicationIdentity> frontmost() = 0;
    // Where the active window stands on the screen, its decorations included; none when the desktop does not say.
    [[nodiscard]] virtual std::optional<QRect> frontmostFrame() { return std::nullopt; }

    static std::shared_ptr<FrontmostApplication> makeNull();
};
