#pragma once

#include "agent/hud/AgentHUDState.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a dictated or typed answer means for the card in front. Pure; any thread.
struct SpokenReply {
    enum class Kind { text, typeIntoTerminal, allow, deny, unclear };
    Kind kind = Kind::unclear;
    QString text; // text, typeIntoTerminal

    static SpokenReply of(Kind kind, QString text = {}) { return { kind, std::move(text) }; }
    bool operator==(const SpokenReply&) const = default;
};

// A destructive request is allowed only by a confirmation word; a yes alone stays unclear.
SpokenReply classifySpokenReply(const QString& text, const AgentHUDState& state);
// Case, accents, punctuation and extra blanks removed: "Sì!" -> "si".
QString normalizeSpokenText(const QString& text);
// The option label that the normalised reply names, by equality first and containment of whole words second.
std::optional<QString> matchSpokenOption(const QString& normalizedReply, const QStringList& options);
// One text per Unicode scalar: the scalar when it is a letter or a number, otherwise a blank.
QStringList lettersDigitsOrSpaces(const QString& text);
