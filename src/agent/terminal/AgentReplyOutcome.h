#pragma once

#include "agent/terminal/AgentReplyFailure.h"

#include <QString>

#include <functional>

// How a typed reply ended. failed: nothing reached the terminal; interrupted: something had.
struct AgentReplyOutcome {
    enum class Kind { typed, highlighted, failed, interrupted, codexPermission };
    Kind kind = Kind::failed;
    QString text; // typed, highlighted
    AgentReplyFailure failure = AgentReplyFailure::emptyText; // failed, interrupted

    static AgentReplyOutcome typed(QString text) { return { Kind::typed, std::move(text), {} }; }
    static AgentReplyOutcome highlighted(QString text) { return { Kind::highlighted, std::move(text), {} }; }
    static AgentReplyOutcome failed(AgentReplyFailure failure) { return { Kind::failed, {}, failure }; }
    static AgentReplyOutcome interrupted(AgentReplyFailure failure) { return { Kind::interrupted, {}, failure }; }
    static AgentReplyOutcome codexPermission() { return { Kind::codexPermission, {}, {} }; }

    bool operator==(const AgentReplyOutcome& other) const;

    // The Italian log fragment.
    [[nodiscard]] QString logText() const;
    // The card's hint; translate picks the Italian or the English text (the application's translate).
    using Translate = std::function<QString(const QString& italian, const QString& english)>;
    [[nodiscard]] QString hintText(const Translate& translate) const;
    // The same in the user's interface language.
    [[nodiscard]] QString hintText() const;
};
