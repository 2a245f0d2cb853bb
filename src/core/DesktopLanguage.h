#pragma once

#include <QString>
#include <QStringList>

// The interface language a desktop's locale asks for: the first of its languages (most wanted first, as
// "ar-EG" or "pt_BR") that is one of the twelve; English when none is.
[[nodiscard]] QString interfaceLanguageFor(const QStringList& desktopLanguages);
// The same for this session's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
[[nodiscard]] QString desktopInterfaceLanguage();
