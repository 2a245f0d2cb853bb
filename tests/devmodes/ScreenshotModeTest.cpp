// The screenshot mode run as the program: every shot written, at its scene's size and not blank, and a
// shot that cannot be written fails the run.
#include "ModeProgram.h"

#include "mcpguide/MCPGuideScenes.h"
#include "support/LogLines.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Whether the image holds more than one colour.
bool isDrawn(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

QProcessEnvironment shotsEnvironment(const QString& folder, const QString& only)
{
    QProcessEnvironment environment = modeEnvironment({ { "QUENVALE_UI_SHOTS", folder } });
    if (!only.isEmpty())
        environment.insert(QStringLiteral("QUENVALE_UI_SHOTS_ONLY"), only);
    return environment;
}

TEST(ScreenshotMode, oneGroupRendersOnlyItsScenesInBothSchemes)
{
    const QString folder = QDir(testHome()).filePath(QStringLiteral("shots-mcp"));
    const ModeRun run = runMode(shotsEnvironment(folder, QStringLiteral("mcp")));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QList<UIShots::Scene> scenes = MCPGuideScenes::scenes();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2 * scenes.size());
    for (const UIShots::Scene& scene : scenes) {
        for (const char* variant : { "-light.png", "-dark.png" }) {
            const QString path = QDir(folder).filePath(scene.name + QLatin1String(variant));
            SCOPED_TRACE(path.toStdString());
            const QImage image(path);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(int(scene.width), int(scene.height)));
            EXPECT_TRUE(isDrawn(image));
        }
    }
}

TEST(ScreenshotMode, aShotThatCannotBeWrittenFailsTheRun)
{
    const QString blocker = QDir(testHome()).filePath(QStringLiteral("shots-blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const ModeRun run = runMode(shotsEnvironment(blocker + QStringLiteral("/shots"), QStringLiteral("mcp")));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
}

TEST(ScreenshotMode, theWholeRunWritesEveryShotDrawn)
{
    const QString folder = QDir(testHome()).filePath(QStringLiteral("shots-all"));
    const LogMark mark;
    const ModeRun run = runMode(shotsEnvironment(folder, QString()), 20 * 60 * 1000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QString log = mark.since();
    EXPECT_FALSE(log.contains(QStringLiteral("FALLITO")));
    const QRegularExpressionMatch summary
        = QRegularExpression(QStringLiteral("ui-shots: (\\d+) file scritti in ")).match(log);
    ASSERT_TRUE(summary.hasMatch());
    const QStringList files = QDir(folder).entryList({ "*.png" }, QDir::Files);
    EXPECT_EQ(files.size(), summary.captured(1).toInt());
    EXPECT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(QLatin1String("-light.png")) || name.endsWith(QLatin1String("-dark.png")));
        const QImage image(QDir(folder).filePath(name));
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(isDrawn(image));
    }
}

} // namespace
