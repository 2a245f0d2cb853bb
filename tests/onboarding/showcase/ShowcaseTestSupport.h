#pragma once

#include "core/L10nState.h"

#include <QString>

// Sets the UI language for the scope and puts the previous one back.
class ScopedLanguage final {
public:
    explicit ScopedLanguage(const QString& code)
        : m_previous(L10nState::shared().lang())
    {
        L10nState::shared().setLang(code);
    }
    ~ScopedLanguage() { L10nState::shared().setLang(m_previous); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    QString m_previous;
};
