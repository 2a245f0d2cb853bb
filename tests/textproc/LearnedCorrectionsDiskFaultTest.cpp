#include "textproc/LearnedCorrections.h"

#include "platform/AtomicFile.h"
#include "platform/UnsavedFallback.h"
#include "platform/UnsavedWrites.h"
#include "support/DesktopTestHelpers.h"
#include "support/SmallDisk.h"
#include "support/StoreFailureCounter.h"
#include "support/TestEnvironment.h"
#include "support/WordListLearnContext.h"

#include <gtest/gtest.h>

// Before any thread exists: the retries' queue then sees the small disks the tests mount.
static const bool g_learnedDiskMounts = SmallDisk::enterPrivateMountNamespace();

namespace {
const QDateTime kLearnedAt = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

bool isCommonWord(const QString& word)
{
    static const QSet<QString> words { "ho", "visto", "vado", "a", "perché" };
    return words.contains(word);
}

// The rules the file holds, as "from→to ×hits" in file order.
QStringList rulesInFile(const QString& file)
{
    QStringList rules;
    for (const auto& rule : LearnedCorrections::decode(readWholeFile(file).value_or(QByteArray())).rules)
        rules << QStringLiteral("%1→%2 ×%3").arg(rule.from, rule.to).arg(rule.hits);
    return rules;
}
} // namespace

// Corrections learnt while the data folder is full or read-only: the file keeps the rules it had, the user is
// told once, the new rules work from memory, and they reach the file by themselves once the disk takes writes.
TEST(LearnedCorrectionsDiskFault, rulesTheDiskRefusedAreKeptAndWrittenWhenTheDiskTakesThem)
{
    (void)g_learnedDiskMounts;
    const WordListLearnContext context { isCommonWord };
    for (const DiskFault& fault : diskFaults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/learned-disk-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        const QString file = disk.path() + QStringLiteral("/Quenvale/learned-corrections.json");
        const StoreFailureCounter failures(QStringLiteral("learned-corrections"), file);
        const auto learn = [&](const char* typed, const char* wanted) {
            return LearnedCorrections::learn(QString::fromUtf8(typed), QString::fromUtf8(wanted), file,
                LearnedCorrections::Source::edit, kLearnedAt, context);
        };
        ASSERT_TRUE(learn("ho visto milanno", "ho visto Milano"));
        const QByteArray before = readWholeFile(file).value_or(QByteArray());
        ASSERT_EQ(rulesInFile(file), QStringList { QStringLiteral("milanno→Milano ×1") });
        ASSERT_TRUE(breakDisk(disk, fault));

        ASSERT_TRUE(learn("vado a milanno", "vado a Milano"));
        ASSERT_TRUE(learn("ho visto perche", "ho visto perché"));
        EXPECT_EQ(readWholeFile(file).value_or(QByteArray()), before) << "the rules file was changed or emptied";
        EXPECT_EQ(LearnedCorrections::loadRules(file).size(), 2u) << "the refused rule is not in use";
        EXPECT_EQ(failures.count(), 1) << "the user is not told the rules were not saved";

        mendDisk(disk, fault);
        const QStringList expected { QStringLiteral("milanno→Milano ×2"), QStringLiteral("perche→perché ×1") };
        EXPECT_TRUE(waitFor([&] { return rulesInFile(file) == expected; }, 60000))
            << "the refused rules never reached the file: " << rulesInFile(file).join(u',').toStdString();
        // The retry writes the file first and clears its entry after: on a busy machine the test sees one
        // before the other.
        EXPECT_TRUE(waitFor([&] { return UnsavedWrites::shared().pending().filter(file).isEmpty(); }, 60000))
            << UnsavedWrites::shared().pending().join(u'\n').toStdString();
    }
}

// Rules an earlier run kept aside at its quit merge into the file when it is next read: a new rule is added, and a
// rule the file changed since keeps the file's newer version; once written, nothing is left aside.
TEST(LearnedCorrectionsDiskFault, rulesAQuitKeptAsideMergeIntoTheFileWithoutUndoingNewerOnes)
{
    const QString file = testHome() + QStringLiteral("/learned-kept/learned-corrections.json");
    const auto rule = [](const char* from, const char* to, qint64 hits) {
        LearnedCorrections::Rule r;
        r.from = QString::fromUtf8(from);
        r.to = QString::fromUtf8(to);
        r.hits = hits;
        r.last = QStringLiteral("2025-06-01T12:00:00Z");
        return r;
    };
    const auto json = [](const LearnedCorrections::Rule& r) { return LearnedCorrections::encode({ r }); };
    // The quit's run had milanno at 1 hit and raised it to 2, and learnt perche; the disk refused both.
    ASSERT_TRUE(UnsavedFallback::keep(QStringLiteral("learned-corrections"), file,
        { { QStringLiteral("milanno"), json(rule("milanno", "Milano", 1)), json(rule("milanno", "Milano", 2)) },
            { QStringLiteral("perche"), std::nullopt, json(rule("perche", "perché", 1)) } }));
    // A later run, which could write, raised milanno to 5 in the file itself.
    ASSERT_TRUE(writeFileAtomically(file, LearnedCorrections::encode({ rule("milanno", "Milano", 5) })));

    EXPECT_EQ(LearnedCorrections::loadRules(file).size(), 2u);
    EXPECT_EQ(rulesInFile(file), (QStringList { QStringLiteral("milanno→Milano ×5"), QStringLiteral("perche→perché ×1") }));
    EXPECT_TRUE(UnsavedFallback::take(file).empty()) << "what landed is still kept aside";
}
