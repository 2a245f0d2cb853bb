/*
 * Lays out the sidebar in every supported language and compares the lines it paints for each row
 * with that row's title cut at its spaces. Joining the lines and splitting them again gives the
 * title's own words when no break fell inside one. Mismatches gather in a list checked once at the
 * end, so a single run names them all.
 */
#include "settings/SettingsSidebar.h"

#include "core/Localization.h"
#include "settings/SettingsPageIds.h"

#include <gtest/gtest.h>

namespace {

// In every language each row's title wraps between words, never inside one ("конфиденциаль-ность"): the sidebar
// is as wide as its longest word needs.
TEST(SettingsSidebarTitles, WrapBetweenWordsInEveryLanguage)
{
    QStringList faults;
    for (const QString& code : supportedLanguageCodes()) {
        setAppLanguage(code);
        SettingsSidebar sidebar;
        QList<QVSideItem> rows = SettingsSidebarItems::settingsItems() + SettingsSidebarItems::accountItems(true);
        sidebar.setItems(SettingsSidebarItems::settingsItems(), SettingsSidebarItems::accountItems(true), std::nullopt);
        for (const QVSideItem& row : rows) {
            const QStringList lines = sidebar.titleLines(row.id);
            const QStringList words = row.title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // "Data privacy" painted as "Data pri" / "vacy" yields three words against two, a
            // fault; "Data" / "privacy" yields the same two and passes.
            if (lines.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts) != words)
                faults << code + QStringLiteral(": «") + row.title + QStringLiteral("» painted as «")
                        + lines.join(QStringLiteral(" / ")) + QStringLiteral("»");
        }
    }
    setAppLanguage(QStringLiteral("it"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
