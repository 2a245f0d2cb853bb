/*
 * Picks the text to show for an Italian and English pair, and decides and stores which language
 * that is. Italian and English come straight from the caller; for other languages the English text
 * is the lookup key, first as a whole and then through QVPatterns, and is also what shows when
 * nothing matches. A language change goes to the settings first and then to L10nState, from which
 * translate reads the current language.
 */
#include "core/Localization.h"
#include "core/DesktopLanguage.h"

#include "core/SettingsKeys.h"

#include "core/L10nState.h"
#include "core/QVPatterns.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace {
struct LocaleRow {
    const char* code;
    const char* nativeName;
};

const std::array<LocaleRow, 12> kLanguages { {
    { "it", "Italiano" },
    { "en", "English" },
    { "zh", "中文" },
    { "hi", "हिन्दी" },
    { "es", "Español" },
    { "fr", "Français" },
    { "ar", "العربية" },
    { "bn", "বাংলা" },
    { "pt", "Português" },
    { "ru", "Русский" },
    { "ur", "اردو" },
    { "de", "Deutsch" },
} };

// Built once on first use, so callers may keep the reference.
const QStringList& languageCodes()
{
    static const QStringList codes = [] {
        QStringList list;
        for (const auto& row : kLanguages)
            list.append(QString::fromLatin1(row.code));
        return list;
    }();
    return codes;
}
} // namespace

QString translateWithTable(const QString& italian, const QString& english, const QString& code, const L10nTable* table)
{
    if (code == QStringLiteral("it"))
        return italian;
    if (code == QStringLiteral("en"))
        return english;
    // An empty table has no entries and no patterns.
    if (!table || table->isEmpty())
        return english;
    // The whole text is tried before the patterns, so a sentence with its own row is never caught
    // by a more general shape. An empty translation counts as missing and falls through.
    const auto it = table->constFind(english);
    if (it != table->cend() && !it.value().isEmpty())
        return it.value();
    if (auto matched = QVPatterns::shared().translate(english, code, *table))
        return *matched;
    return english;
}

QString translate(const QString& italian, const QString& english, const std::optional<QString>& language)
{
    const QString code = language ? *language : L10nState::shared().lang();
    if (code == QStringLiteral("it"))
        return italian;
    if (code == QStringLiteral("en"))
        return english;
    return translateWithTable(italian, english, code, l10nTable(code));
}

QStringList supportedLanguageCodes()
{
    return languageCodes();
}

QString languageNativeName(const QString& code)
{
    for (const auto& row : kLanguages)
        if (code == QLatin1String(row.code))
            return QString::fromUtf8(row.nativeName);
    return code;
}

QString interfaceLanguageFor(const QStringList& desktopLanguages)
{
    const QStringList codes = languageCodes();
    for (const QString& language : desktopLanguages) {
        // Only the part before the first separator counts: "pt_BR.UTF-8" gives "pt" and
        // "zh-Hans-CN" gives "zh". The first supported entry wins, so the order of the desktop's
        // list is kept.
        const QString code = language.section(QRegularExpression(QStringLiteral("[-_.@]")), 0, 0).toLower();
        if (codes.contains(code))
            return code;
    }
    return QStringLiteral("en");
}

QString desktopInterfaceLanguage()
{
    return interfaceLanguageFor(QLocale::system().uiLanguages());
}

void setAppLanguage(const QString& code)
{
    if (!languageCodes().contains(code))
        return;
    writeSetting(SettingsKeys::appLanguage, code);
    // Holds its own copy of the code, since off the main thread it is handed to onMain and must
    // not depend on the caller's reference.
    const auto apply = [code] { L10nState::shared().setLang(code); };
    if (isMainThread())
        apply();
    else
        onMain(apply);
}

QString substringFromOffset(const QString& text, qsizetype offset)
{
    // A negative offset is a caller's error, caught only in builds with assertions. With "ciao",
    // offset 2 gives "ao" and 4 the empty text.
    Q_ASSERT(offset >= 0);
    if (offset >= text.size())
        return QString();
    return text.mid(offset);
}

bool isRightToLeftLanguage(const QString& code)
{
    return code == QLatin1String("ar") || code == QLatin1String("ur");
}
