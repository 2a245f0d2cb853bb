/*
 * Checks the shipped resource files against what the program relies on: the keys of the desktop
 * entry, and a drawable SVG for each dictation state listed.
 */
#include "app/shell/StatusIconModel.h"

#include "BuildPaths.h"

#include <QFile>
#include <QIcon>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

const QString resources = QStringLiteral(QV_RESOURCES_DIR);

TEST(ShellResources, desktopEntryRegistersTheLinkScheme)
{
    const QString path = resources + QStringLiteral("/quenvale.desktop");
    // QSettings reads a missing file as empty, so stop here before every key below fails.
    ASSERT_TRUE(QFile::exists(path));
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    // Split first, so the scheme must match a whole entry: "a;b;" gives "a", "b" and an empty
    // string.
    EXPECT_TRUE(entry.value(QStringLiteral("MimeType"))
                    .toString()
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("x-scheme-handler/quenvale")));
    // The link arrives as the one argument the program reads.
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("quenvale %u"));
}

TEST(ShellResources, everyStateHasItsStatusImage)
{
    // The states are listed by hand; a new one goes untested until added here.
    for (auto state : { DictationState::idle, DictationState::recording, DictationState::transcribing,
             DictationState::cleaning, DictationState::typing }) {
        const QString name = StatusIconModel::forState(state, true).imageName;
        SCOPED_TRACE(name.toStdString());
        // QIcon reports no error for a missing file; only the null pixmap below reveals it.
        const QIcon icon(resources + QStringLiteral("/icons/") + name + QStringLiteral(".svg"));
        EXPECT_FALSE(icon.pixmap(24, 24).isNull()) << "the SVG must load (qt6-svg image plugin)";
    }
}

} // namespace
