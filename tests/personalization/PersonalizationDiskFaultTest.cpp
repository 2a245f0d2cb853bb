#include "core/AppFolders.h"
#include "core/Localization.h"
#include "core/SnippetsFile.h"
#include "personalization/PackStore.h"
#include "personalization/sections/SnippetsModel.h"
#include "platform/AtomicFile.h"
#include "platform/UnsavedWrites.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/SmallDisk.h"
#include "support/StoreFailureCounter.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

// Before any thread exists: the retries' queue then sees the small disks the tests mount.
static const bool g_personalizationDiskMounts = SmallDisk::enterPrivateMountNamespace();

// Snippets changed while the data folder is full or read-only: the file keeps what it had, the change stays in
// the list and in what dictation reads, the user is told once, and the file gets it once the disk takes writes.
// The editor says why in the interface language (German here), never in the system's words for it.
TEST(PersonalizationDiskFault, snippetsTheDiskRefusedStayInUseAndAreWrittenWhenTheDiskTakesThem)
{
    (void)g_personalizationDiskMounts;
    setAppLanguage(QStringLiteral("de"));
    const auto restore = qScopeGuard([] { setAppLanguage(QStringLiteral("it")); });
    for (const auto& [fault, cause] : diskFaultCauses) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/snippets-disk-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        const QString path = disk.path() + QStringLiteral("/Quenvale/snippets.json");
        const StoreFailureCounter failures(QStringLiteral("snippets"), path);
        ASSERT_TRUE(writeFileAtomically(path, "{}"));
        SnippetsModel model(UserDefaults::standard(), std::nullopt, [path] { return path; });
        ASSERT_EQ(model.save(QStringLiteral("firma"), QStringLiteral("Un saluto")), std::nullopt);
        const QByteArray before = readWholeFile(path).value_or(QByteArray());
        ASSERT_TRUE(breakDisk(disk, fault));

        EXPECT_EQ(model.save(QStringLiteral("indirizzo"), QStringLiteral("Via Roma 1")).value_or("").toStdString(),
            "Snippet nicht gespeichert: " + std::string(cause));
        EXPECT_EQ(model.remove(QStringLiteral("firma")).value_or("").toStdString(),
            "Snippet nicht gespeichert: " + std::string(cause));
        const Snippets expected { { QStringLiteral("indirizzo"), QStringLiteral("Via Roma 1") } };
        EXPECT_EQ(readWholeFile(path).value_or(QByteArray()), before) << "the snippets file was changed or emptied";
        EXPECT_EQ(model.snippets(),
            (QList<SnippetsModel::Pair> { { QStringLiteral("indirizzo"), QStringLiteral("Via Roma 1") } }));
        EXPECT_EQ(loadSnippetsFile(path), expected) << "dictation does not see the refused change";
        EXPECT_EQ(failures.count(), 1) << "the user is not told the snippets were not saved";

        mendDisk(disk, fault);
        EXPECT_TRUE(waitFor(
            [&] { return parseSnippetsText(QString::fromUtf8(readWholeFile(path).value_or(""))) == expected; }, 60000))
            << "the refused change never reached the file";
        EXPECT_FALSE(hasUnsavedSnippets(path));
    }
}

// A style pack imported while the data folder is full or read-only: the old pack's file stays whole, the new
// pack is in use, the user is told once it is not saved, and its file lands once the disk takes writes.
TEST(PersonalizationDiskFault, aStylePackTheDiskRefusedIsInUseAndWrittenWhenTheDiskTakesIt)
{
    const auto packFile = [](const char* rules) {
        const QString source
            = QDir(testHome()).filePath(QStringLiteral("importa-%1.qvstyle").arg(QLatin1String(rules).left(5)));
        QSaveFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        const QJsonObject category { { "regole", QString::fromUtf8(rules) }, { "anteprima", QJsonArray() } };
        const QJsonObject pack { { "version", 1 }, { "nome", "Ufficio" }, { "azienda", "" },
            { "creatoIl", "2025-03-01T09:30:00Z" }, { "categorie", QJsonObject { { "work", category } } } };
        file.write(QJsonDocument(pack).toJson());
        return file.commit() ? source : QString();
    };
    const QString first = packFile("Frasi brevi.");
    const QString second = packFile("Tono cordiale.");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    for (const DiskFault& fault : diskFaults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(appSupportDirectory(), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        const QString path = QDir(appSupportDirectory()).filePath(StylePacks::kFileName);
        const StoreFailureCounter failures(QStringLiteral("style-pack"), path);
        resetPackCaches();
        const auto installed = StylePacks::installFromFile(first);
        ASSERT_TRUE(std::holds_alternative<StylePack>(installed)) << std::get<QString>(installed).toStdString();
        const QByteArray before = readWholeFile(path).value_or(QByteArray());
        ASSERT_FALSE(before.isEmpty());
        ASSERT_TRUE(breakDisk(disk, fault));

        const auto refused = StylePacks::installFromFile(second);
        ASSERT_TRUE(std::holds_alternative<StylePack>(refused)) << std::get<QString>(refused).toStdString();
        EXPECT_EQ(readWholeFile(path).value_or(QByteArray()), before) << "the pack file was changed or emptied";
        EXPECT_EQ(StylePacks::rules(StyleCategory::work), QStringLiteral("Tono cordiale."));
        EXPECT_EQ(failures.count(), 1) << "the user is not told the pack was not saved";

        mendDisk(disk, fault);
        EXPECT_TRUE(
            waitFor([&] { return readWholeFile(path).value_or(QByteArray()).contains("Tono cordiale."); }, 60000))
            << "the refused pack never reached the file";
        StylePacks::remove(UserDefaults::standard());
    }
}
