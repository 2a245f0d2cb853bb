#pragma once

#include "platform/Accessibility.h"
#include "platform/FrontmostApplication.h"

#include <mutex>

// The frontmost application and its focused element, as a test sets them.
class FakeFrontmostApplication final : public FrontmostApplication {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::optional<ApplicationIdentity> frontmost() override
    {
        std::lock_guard lock(m_mutex);
        return m_app;
    }
    // The application in front, by its id, and the process that owns its window.
    void setFrontmost(std::optional<QString> appId, qint64 pid = 1)
    {
        std::lock_guard lock(m_mutex);
        m_app = appId ? std::optional(ApplicationIdentity { *appId, *appId, *appId, pid, 1 }) : std::nullopt;
    }

private:
    std::mutex m_mutex;
    std::optional<ApplicationIdentity> m_app;
};

class FakeAccessibility final : public Accessibility {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::optional<FocusedElement> focusedElement() override
    {
        std::lock_guard lock(m_mutex);
        return m_focused;
    }
    void setFocused(std::optional<FocusedElement> element)
    {
        std::lock_guard lock(m_mutex);
        m_focused = std::move(element);
    }
    // An empty text field of the given role, caret at 0, no selection.
    static FocusedElement emptyField(const QString& role, const QString& id = QStringLiteral("field-1"))
    {
        FocusedElement e;
        e.elementId = id;
        e.role = role;
        e.characterCount = 0;
        e.caretOffset = 0;
        e.hasSelection = false;
        e.textBeforeCaret = QString();
        return e;
    }

private:
    std::mutex m_mutex;
    std::optional<FocusedElement> m_focused;
};
