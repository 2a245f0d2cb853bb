/*
 * Plays the desktop from a list of applications and a front process id that the test fills in.
 * Lookups read these, activate() can move the front one, and activations, lines and keys share one
 * transcript in call order, so a test can check that activation came before typing.
 */
#pragma once

// A desktop of pretend applications for the router: which one is in front, which process ids
// they own, and a transcript of what was typed ("text", "⟨Return⟩", "⟨Escape⟩", "activate:<id>").

#include "agent/terminal/TerminalDesktop.h"

#include <QList>
#include <QStringList>

#include <mutex>

class FakeTerminalDesktop final : public TerminalDesktop {
public:
    QList<Application> applications;
    std::optional<qint32> frontPID;
    bool activationFocuses = true; // activating an application brings it to the front
    std::optional<QString> block;
    QStringList transcript;

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }

    std::optional<Application> frontmostApplication() override
    {
        std::lock_guard lock(m_mutex);
        // A front process id that is not in the list gives nullopt, the same as no front
        // application.
        return frontPID ? find(*frontPID) : std::nullopt;
    }
    std::optional<Application> runningApplication(qint32 pid) override
    {
        std::lock_guard lock(m_mutex);
        return find(pid);
    }
    std::optional<Application> runningApplication(const QString& bundleID) override
    {
        std::lock_guard lock(m_mutex);
        // With several processes of one bundle, the first in the list wins.
        for (const auto& app : applications)
            if (app.bundleID == bundleID)
                return app;
        return std::nullopt;
    }
    bool activate(const Application& application, bool) override
    {
        std::lock_guard lock(m_mutex);
        transcript << QStringLiteral("activate:") + application.bundleID.value_or(QStringLiteral("?"));
        // With activationFocuses off, the call is still recorded and still reports success, but
        // the front application stays as it was: an activation that never takes effect.
        if (activationFocuses)
            frontPID = application.pid;
        return true;
    }
    std::optional<QString> injectionBlock(const std::optional<QString>&) override { return block; }
    // Returns nullopt, meaning no error, and does not look at block; a caller that must respect a
    // block has to ask injectionBlock() first.
    std::optional<QString> typeText(const QString& line, const std::optional<QString>&) override
    {
        std::lock_guard lock(m_mutex);
        transcript << line;
        return std::nullopt;
    }
    std::optional<QString> postKeyStroke(Key key) override
    {
        std::lock_guard lock(m_mutex);
        transcript << (key == Key::returnKey ? QStringLiteral("⟨Return⟩") : QStringLiteral("⟨Escape⟩"));
        return std::nullopt;
    }

private:
    // Takes no lock itself: callers already hold m_mutex, and locking it again on the same thread
    // would deadlock.
    std::optional<Application> find(qint32 pid) const
    {
        for (const auto& app : applications)
            if (app.pid == pid)
                return app;
        return std::nullopt;
    }
    std::mutex m_mutex;
};
