#pragma once

#include "core/Injector.h"
#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// How the text reaches the target: the typing, the checks before it, the clipboard when it cannot, and
// the placeholder space taken back.
class TextDelivery {
public:
    virtual ~TextDelivery() = default;
    // Synthetic typing is allowed at all.
    [[nodiscard]] virtual bool accessibilityTrusted() const = 0;
    // Why the text must not be typed into the target now; none: it may.
    [[nodiscard]] virtual std::optional<Injector::Block> injectionBlock(const std::optional<QString>& target) = 0;
    // Types the text; a block when not all of it went out.
    [[nodiscard]] virtual std::optional<Injector::Block> typeText(
        const QString& text, const std::optional<QString>& target, bool shiftReturn)
        = 0;
    // Which window the text goes to (the active one: an X window, a Wayland toplevel), as a key that differs
    // between two windows; none when unknown.
    [[nodiscard]] virtual std::optional<quint64> targetWindow() = 0;
    // Main thread.
    virtual void setClipboard(const QString& text) = 0;
    virtual void removePlaceholderSpace(const std::optional<QString>& target, const QString& reason) = 0;
};

// No typing facility: every text is refused with the reason, so it goes to the clipboard with the message.
class NullTextDelivery final : public TextDelivery, public NullRole {
public:
    [[nodiscard]] bool accessibilityTrusted() const override { return true; }
    [[nodiscard]] std::optional<Injector::Block> injectionBlock(const std::optional<QString>&) override
    {
        return Injector::Block::cannotType(QStringLiteral("digitazione non collegata"));
    }
    [[nodiscard]] std::optional<Injector::Block> typeText(const QString&, const std::optional<QString>&, bool) override
    {
        return Injector::Block::cannotType(QStringLiteral("digitazione non collegata"));
    }
    [[nodiscard]] std::optional<quint64> targetWindow() override { return std::nullopt; }
    void setClipboard(const QString&) override { }
    void removePlaceholderSpace(const std::optional<QString>&, const QString&) override { }
};
