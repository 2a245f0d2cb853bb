#include "admin/AdminScenes.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every scene builds and paints in both schemes, and the schemes really differ. QV_TEST_SHOTS names a
// folder that keeps the pictures for a look.
TEST(AdminScenes, EverySceneRendersInBothSchemes)
{
    QTemporaryDir temporary;
    const QString folder
        = qEnvironmentVariableIsSet("QV_TEST_SHOTS") ? qEnvironmentVariable("QV_TEST_SHOTS") : temporary.path();
    QDir().mkpath(folder);
    const QList<UIShots::Scene> scenes = AdminScenes::scenes();
    ASSERT_EQ(UIShots::renderScenes(scenes, folder), 2 * scenes.size());
    for (const UIShots::Scene& scene : scenes) {
        const QImage light(folder + u'/' + scene.name() + QStringLiteral("-light.png"));
        const QImage dark(folder + u'/' + scene.name() + QStringLiteral("-dark.png"));
        ASSERT_FALSE(light.isNull()) << scene.name().toStdString();
        EXPECT_NE(light.pixelColor(5, 5), dark.pixelColor(5, 5)) << scene.name().toStdString();
    }
}

} // namespace
