// The screenshot run counts the shots it could not write, so the program fails the run on any.
#include "support/TestEnvironment.h"
#include "uikit/UIShots.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(UIShotsRun, reportsEveryShotThatCouldNotBeWritten)
{
    const QString blocked = testHome() + QStringLiteral("/not-a-folder");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("QUENVALE_UI_SHOTS", (blocked + QStringLiteral("/shots")).toUtf8());
    EXPECT_EQ(UIShots::run(), 2 * int(UIShots::kitScenes().size()));

    qputenv("QUENVALE_UI_SHOTS", (testHome() + QStringLiteral("/shots-ok")).toUtf8());
    EXPECT_EQ(UIShots::run(), 0);
    qunsetenv("QUENVALE_UI_SHOTS");
}

} // namespace
