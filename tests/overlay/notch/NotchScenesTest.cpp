#include "overlay/notch/NotchScenes.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

// Set QV_KEEP_SHOTS to a folder to keep the pictures and look at them.
TEST(NotchScenes, EveryLookRendersInBothSchemes)
{
    const QString directory = qEnvironmentVariable("QV_KEEP_SHOTS", testHome() + QStringLiteral("/notch-shots"));
    QDir().mkpath(directory);
    const auto scenes = NotchScenes::scenes(UserDefaults::standard(), Scheduler::main());
    EXPECT_EQ(NotchScenes::render(directory, UserDefaults::standard(), Scheduler::main()), 2 * scenes.size());
    for (const char* scheme : { "light", "dark" }) {
        SCOPED_TRACE(scheme);
        const QImage open(directory + QStringLiteral("/notch-listening-%1.png").arg(QLatin1String(scheme)));
        ASSERT_FALSE(open.isNull());
        const double ratio = open.width() / 420.0;
        // The middle of the top edge is the black of the wings; a wing's waveform slot holds light ink.
        EXPECT_EQ(open.pixelColor(int(210 * ratio), int(16 * ratio)), QColor(Qt::black));
        bool ink = false;
        for (int x = int((210 + 140.5 - 44) * ratio); x < int((210 + 140.5 - 18) * ratio); ++x)
            ink = ink || open.pixelColor(x, int(16 * ratio)).lightness() > 200;
        EXPECT_TRUE(ink) << "the waveform in the right wing";
    }
}
