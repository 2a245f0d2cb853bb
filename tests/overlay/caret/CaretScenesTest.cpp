#include "overlay/caret/CaretScenes.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

// Set QV_KEEP_SHOTS to a folder to keep the pictures and look at them.
TEST(CaretScenes, EveryLookRendersInBothSchemes)
{
    const QString directory = qEnvironmentVariable("QV_KEEP_SHOTS", testHome() + QStringLiteral("/caret-shots"));
    QDir().mkpath(directory);
    EXPECT_EQ(CaretScenes::render(directory, UserDefaults::standard(), Scheduler::main()),
        2 * CaretScenes::scenes(UserDefaults::standard(), Scheduler::main()).size());
    for (const char* scheme : { "light", "dark" })
        EXPECT_FALSE(QImage(directory + QStringLiteral("/caret-listening-%1.png").arg(QLatin1String(scheme))).isNull());
}
