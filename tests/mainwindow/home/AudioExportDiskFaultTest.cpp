// An export onto a disk that refuses it tells the user why in the interface language.
#include "mainwindow/home/AudioExport.h"

#include "core/Localization.h"
#include "platform/AtomicFile.h"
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

// A clip of a few seconds (smaller than what a buffered file holds back before writing) exported over a file
// already there on a disk that refuses it: the export fails, and the file there keeps its bytes.
TEST(AudioExportDiskFault, AShortClipThatDoesNotFitLeavesTheFileThereWhole)
{
    const QString archived = QDir(testHome()).filePath(QStringLiteral("archivio-breve.m4a"));
    ASSERT_TRUE(writeFileAtomically(archived, QByteArray(2 * 1024, 'n')));
    const QByteArray before(3000, 'o');
    const auto tools = AudioTools::makeNull();
    for (const DiskFault& fault : diskFaults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/export-short-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        const QString destination = disk.path() + QStringLiteral("/Diktat.m4a");
        ASSERT_TRUE(writeFileAtomically(destination, before));
        ASSERT_TRUE(breakDisk(disk, fault));
        const AudioExport::Result result = AudioExport::write(*tools, archived, destination);
        EXPECT_FALSE(result.ok) << "an export the disk refused was reported as done";
        EXPECT_EQ(result.fault, fault.readOnly ? FileFault::Kind::readOnly : FileFault::Kind::diskFull);
        EXPECT_EQ(readWholeFile(destination).value_or(QByteArray()), before);
        mendDisk(disk, fault);
        EXPECT_TRUE(AudioExport::write(*tools, archived, destination).ok);
        EXPECT_EQ(readWholeFile(destination).value_or(QByteArray()), QByteArray(2 * 1024, 'n'));
    }
}
