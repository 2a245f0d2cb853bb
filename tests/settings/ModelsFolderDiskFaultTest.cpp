#include "settings/AdvancedPage.h"

#include "core/AppFolders.h"
#include "core/Localization.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/ModelsFolderMover.h"
#include "settings/SettingsHost.h"
#include "support/DesktopTestHelpers.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

// Before any thread exists: the mover's queue then sees the small disks the test mounts.
static const bool g_modelsDiskMounts = SmallDisk::enterPrivateMountNamespace();

// Moving the models onto a disk that is full or read-only says why in the interface language. The system's words
// for it (its errno text, written in the desktop's language) are no part of the sentence: they are in the log and
// under the pointer.
TEST(ModelsFolderDiskFault, TheCauseIsSaidInTheInterfaceLanguage)
{
    (void)g_modelsDiskMounts;
    SettingsHost host(UserDefaults::standard(), Scheduler::main());
    setAppLanguage(QStringLiteral("de"));
    const QString model = QDir(modelsDirectory(UserDefaults::standard())).filePath(QStringLiteral("ggml-small.bin"));
    QDir().mkpath(modelsDirectory(UserDefaults::standard()));
    {
        QFile file(model);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(256 * 1024, 'm'));
    }
    for (const auto& [fault, cause] : diskFaultCauses) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/models-disk-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        ASSERT_TRUE(breakDisk(disk, fault));
        AdvancedPage page(host);
        std::optional<bool> outcome;
        const auto connection
            = QObject::connect(&host.modelsMover(), &ModelsFolderMover::finished, [&](bool ok) { outcome = ok; });
        page.moveModelsTo(disk.path() + QStringLiteral("/models"));
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 20000));
        QObject::disconnect(connection);
        EXPECT_FALSE(*outcome);
        EXPECT_EQ(page.statusText(),
            QStringLiteral("Die Modelle konnten nicht verschoben werden (%1): Sie bleiben in %2.")
                .arg(QString::fromUtf8(cause), modelsDirectory(UserDefaults::standard())));
        EXPECT_TRUE(QFile::exists(model));
        mendDisk(disk, fault);
    }
    QFile::remove(model);
    setAppLanguage(QStringLiteral("it"));
}
