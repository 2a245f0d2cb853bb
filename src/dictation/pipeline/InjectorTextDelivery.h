#pragma once

#include "dictation/pipeline/TextDelivery.h"

// The program's injector, the desktop's clipboard and the placeholder hiding.
class InjectorTextDelivery final : public TextDelivery {
public:
    [[nodiscard]] bool accessibilityTrusted() const override;
    [[nodiscard]] std::optional<Injector::Block> injectionBlock(const std::optional<QString>& target) override;
    [[nodiscard]] std::optional<Injector::Block> typeText(
        const QString& text, const std::optional<QString>& target, bool shiftReturn) override;
    [[nodiscard]] std::optional<quint64> targetWindow() override;
    void setClipboard(const QString& text) override;
    void removePlaceholderSpace(const std::optional<QString>& target, const QString& reason) override;
};
