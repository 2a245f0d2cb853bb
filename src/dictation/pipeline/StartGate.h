#pragma once

#include "core/SlotInventory.h"
#include <QString>

#include <optional>

// What the start of a dictation checks first, in the order the gate asks.
class StartGate {
public:
    virtual ~StartGate() = default;
    // The agent's connect prompt is on screen: the key belongs to it.
    [[nodiscard]] virtual bool agentConnectPromptShowing() const = 0;
    [[nodiscard]] virtual bool hasAuthToken() const = 0;
    [[nodiscard]] virtual bool welcomeShown() const = 0;
    [[nodiscard]] virtual bool hasUsableASRModel() const = 0;
    // The application the dictation is for (its desktop id); none when unknown.
    [[nodiscard]] virtual std::optional<QString> frontmostApplication() const = 0;
    [[nodiscard]] virtual bool secureInputEnabled() const = 0;
    // The onboarding teaches the keys: it takes them, nothing is dictated.
    [[nodiscard]] virtual bool onboardingOwnsDictationKeys() const = 0;
};

// No account, no model, no application known: a start is refused with the reason the user can act on.
class NullStartGate final : public StartGate, public NullRole {
public:
    [[nodiscard]] bool agentConnectPromptShowing() const override { return false; }
    [[nodiscard]] bool hasAuthToken() const override { return false; }
    [[nodiscard]] bool welcomeShown() const override;
    [[nodiscard]] bool hasUsableASRModel() const override { return false; }
    [[nodiscard]] std::optional<QString> frontmostApplication() const override { return std::nullopt; }
    [[nodiscard]] bool secureInputEnabled() const override { return false; }
    [[nodiscard]] bool onboardingOwnsDictationKeys() const override { return false; }
};
