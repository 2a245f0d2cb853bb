#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class UserDefaults;

// The few settings the shell reads, in the store given, or forwarded to the application core's accessors (one seam
// for the shell).
class ShellSettings final {
public:
    [[nodiscard]] static bool dictationEnabled(const UserDefaults& defaults);
    // Stores the switch (heard as the key's change).
    static void setDictationEnabled(UserDefaults& defaults, bool enabled);
    [[nodiscard]] static QString dictationLanguage(const UserDefaults& defaults);
    static void setDictationLanguageChosen(UserDefaults& defaults, const QString& code);
    [[nodiscard]] static QString appLanguage(const UserDefaults& defaults);
    // Marks the signed-in e-mail's account as onboarded.
    static void markUserOnboarded(UserDefaults& defaults);
    [[nodiscard]] static bool isUserOnboarded(const UserDefaults& defaults);
    [[nodiscard]] static bool restingHintWelcomeShown(const UserDefaults& defaults);
    static void markRestingHintWelcomeShown(UserDefaults& defaults);
    [[nodiscard]] static bool hasStoredAuthEmail(const UserDefaults& defaults);

    // The help page, "/aiuto" of the product's web site.
    [[nodiscard]] static QUrl helpCenterUrl();

    // The twelve UI language codes, in the language table's order.
    [[nodiscard]] static QStringList supportedLanguageCodes();
    // The Italian text when the UI speaks Italian, else the English one.
    [[nodiscard]] static QString translate(const QString& italian, const QString& english);
};
