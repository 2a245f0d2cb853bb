// An export onto a disk that refuses it tells the user why in the interface language.
#include "mainwindow/home/AudioExport.h"

#include "core/Localization.h"
#include "platform/AudioTools.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Before any thread exists: the small disks the test mounts stay in this process.
static const bool g_exportDiskMounts = SmallDisk::enterPrivateMountNamespace();

// The dictation's audio saved onto a full or read-only disk: the toast names the cause in German, not in the
// system's words (its errno text, in the desktop's language), which only the log holds.
TEST(AudioExportDiskFault, TheToastNamesTheCauseInTheInterfaceLanguage)
{
    (void)g_exportDiskMounts;
    const QString archived = QDir(testHome()).filePath(QStringLiteral("archivio-export.m4a"));
    {
        QFile file(archived);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(128 * 1024, 'a'));
    }
    const auto tools = AudioTools::makeNull();
    setAppLanguage(QStringLiteral("de"));
    for (const auto& [fault, cause] : diskFaultCauses) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/export-disk-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        ASSERT_TRUE(breakDisk(disk, fault));
        const AudioExport::Result result
            = AudioExport::write(*tools, archived, disk.path() + QStringLiteral("/Diktat.m4a"));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(FileFault::exportFailed(result.fault),
            QStringLiteral("Export fehlgeschlagen: %1").arg(QString::fromUtf8(cause)))
            << result.message.toStdString();
        mendDisk(disk, fault);
    }
    setAppLanguage(QStringLiteral("it"));
}

// A failure whose cause the user cannot act on says only that the export failed.
TEST(AudioExportDiskFault, AFailureWithoutADiskCauseSaysOnlyThatItFailed)
{
    setAppLanguage(QStringLiteral("de"));
    const auto tools = AudioTools::makeNull();
    const AudioExport::Result result
        = AudioExport::write(*tools, QDir(testHome()).filePath(QStringLiteral("fehlt.m4a")),
            QDir(testHome()).filePath(QStringLiteral("Diktat.xyz")));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(FileFault::exportFailed(result.fault), QStringLiteral("Export fehlgeschlagen"));
    setAppLanguage(QStringLiteral("it"));
}
