/*
 * Delivers a dictation's text through one shared injector, which types it, fills the clipboard and
 * names the application in front.
 */
#pragma once

#include "dictation/pipeline/TextDelivery.h"

#include <memory>

// The program's injector (its typing, its clipboard, the application in front it checks) and the placeholder
// hiding.
class InjectorTextDelivery final : public TextDelivery {
public:
    explicit InjectorTextDelivery(std::shared_ptr<Injector> injector);
    [[nodiscard]] bool accessibilityTrusted() const override;
    [[nodiscard]] std::optional<Injector::Block> injectionBlock(const std::optional<QString>& target) override;
    [[nodiscard]] std::optional<Injector::Block> typeText(
        const QString& text, const std::optional<QString>& target, bool shiftReturn) override;
    // The window id XORed with the process id shifted up 40 bits: window 5 of process 1 gives
    // 1099511627776 + 5 = 1099511627781. None without an application in front or when its window
    // id is 0.
    [[nodiscard]] std::optional<quint64> targetWindow() override;
    void setClipboard(const QString& text) override;
    void removePlaceholderSpace(const std::optional<QString>& target, const QString& reason) override;

    [[nodiscard]] const std::shared_ptr<Injector>& injector() const { return m_injector; }

private:
    std::shared_ptr<Injector> m_injector;
};
