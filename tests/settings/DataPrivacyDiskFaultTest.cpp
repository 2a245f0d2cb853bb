// The voice imprint exported onto a disk that refuses it: the page says why in the interface language.
#include "settings/DataPrivacyPage.h"

#include "core/Localization.h"
#include "settings/SettingsHost.h"
#include "support/FakeSettingsRoles.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QScopeGuard>

#include <gtest/gtest.h>

// Before any thread exists: the small disks the test mounts stay in this process.
static const bool g_imprintDiskMounts = SmallDisk::enterPrivateMountNamespace();

// The cause in German, not the system's words for it (its errno text, in the desktop's language), which only the
// log holds; the disk keeps no half-written imprint.
TEST(DataPrivacyDiskFault, TheImprintExportSaysTheCauseInTheInterfaceLanguage)
{
    (void)g_imprintDiskMounts;
    const auto restore = qScopeGuard([] { setAppLanguage(QStringLiteral("it")); });
    auto dialogs = std::make_shared<ScriptedSettingsDialogs>();
    auto privacyData = std::make_shared<ScriptedPrivacyData>();
    privacyData->imprint = QByteArray(8 * 1024, 'v');
    SettingsHost host(UserDefaults::standard(), Scheduler::main(), { .dialogs = dialogs, .privacyData = privacyData });
    setAppLanguage(QStringLiteral("de"));
    for (const auto& [fault, cause] : diskFaultCauses) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/imprint-disk-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        ASSERT_TRUE(breakDisk(disk, fault));
        dialogs->savePath = [&](const QString& name) { return QDir(disk.path()).filePath(name); };
        DataPrivacyPage page(host);
        page.exportVoiceImprint();
        EXPECT_EQ(page.exportStatus().toStdString(), "Export fehlgeschlagen: " + std::string(cause));
        mendDisk(disk, fault);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "a half-written imprint was left";
    }
}
