#pragma once

#include <QString>

// The dictation state (AppDelegate::State); the raw values are also the status texts.
enum class AppDelegateState { idle, recording, transcribing, cleaning, typing };

inline QString rawValue(AppDelegateState state)
{
    switch (state) {
    case AppDelegateState::idle:
        return QStringLiteral("idle");
    case AppDelegateState::recording:
        return QStringLiteral("🔴 Registrazione…");
    case AppDelegateState::transcribing:
        return QStringLiteral("⏳ Trascrizione…");
    case AppDelegateState::cleaning:
        return QStringLiteral("🪄 Pulizia testo…");
    case AppDelegateState::typing:
        return QStringLiteral("⌨️ Scrittura…");
    }
    return {};
}
