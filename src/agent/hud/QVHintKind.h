#pragma once

#include "agent/hud/AgentHUDRender.h"

#include <QString>

#include <optional>

// The hints of the card beside the dictation bar: sign in, welcome, ready, and onboarding messages.
struct QVHintKind {
    enum class Kind { signedOut, onboarding, benvenuto, pronto };
    Kind kind = Kind::benvenuto;
    bool hadSession = false; // signedOut
    QString testo; // onboarding
    bool verde = false; // onboarding
    std::optional<QString> evidenzia; // onboarding
    std::optional<double> durata; // onboarding, seconds

    static QVHintKind signedOut(bool hadSession) { return { Kind::signedOut, hadSession, {}, false, {}, {} }; }
    static QVHintKind onboarding(
        QString testo, bool verde, std::optional<QString> evidenzia = {}, std::optional<double> durata = {})
    {
        return { Kind::onboarding, false, std::move(testo), verde, std::move(evidenzia), durata };
    }
    static QVHintKind benvenuto() { return { Kind::benvenuto, false, {}, false, {}, {} }; }
    static QVHintKind pronto() { return { Kind::pronto, false, {}, false, {}, {} }; }

    [[nodiscard]] QString headline() const;
    [[nodiscard]] QString body() const;
    // Seconds the hint stays before it closes itself; none: until closed.
    [[nodiscard]] std::optional<double> countdown() const;
    [[nodiscard]] AgentHUDRender render() const;

    bool operator==(const QVHintKind&) const = default;
};
