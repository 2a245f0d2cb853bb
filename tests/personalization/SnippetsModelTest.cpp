/*
 * Checks the snippets list against a real file: what a load, a save or a removal leaves in memory
 * and on disk. The fixture gives each test its own temporary folder and a model whose path
 * function points at snippets.json there, and a test that needs old content writes raw bytes
 * before it builds the model. Other cases cover a path that cannot be written, a model working on
 * demonstration pairs, and the static limits and sort order.
 */
#include "core/SnippetsFile.h"
#include "personalization/sections/SnippetsModel.h"
#include "platform/UnsavedWrites.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
using Pair = SnippetsModel::Pair;

class SnippetsModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path() const { return dir.filePath(QStringLiteral("snippets.json")); }
    // The file closes when the helper returns, so the bytes are on disk before a model reads them.
    // A failed ASSERT here leaves only this helper, not the calling test.
    void write(const QByteArray& bytes)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The path function captures the fixture, so the model must not outlive the test that made it.
    SnippetsModel model()
    {
        return SnippetsModel(UserDefaults::standard(), std::nullopt, [this] { return path(); });
    }
    QTemporaryDir dir;
};

TEST_F(SnippetsModelTest, FirstVisitWritesTheTemplateAndListsItSorted)
{
    SnippetsModel m = model();
    m.load();
    ASSERT_TRUE(QFile::exists(path()));
    ASSERT_FALSE(m.snippets().isEmpty());
    // The strict comparison rules out a repeated trigger as well as a wrong order.
    for (qsizetype i = 1; i < m.snippets().size(); ++i)
        EXPECT_LT(m.snippets()[i - 1].trigger, m.snippets()[i].trigger);
}

TEST_F(SnippetsModelTest, SaveReplacesTrimsAndDropsComments)
{
    write("// commento\n{\"_nascosto\": \"x\", \"firma\": \"Ciao\"}");
    SnippetsModel m = model();
    // Only the trigger is trimmed: the text keeps its leading line break and spaces, as the list
    // below shows.
    EXPECT_EQ(m.save(QStringLiteral("  firma\t"), QStringLiteral("\n  Un saluto")), std::nullopt);
    // Case counts in a trigger, so this adds a second entry instead of replacing "firma", and the
    // capital sorts first.
    EXPECT_EQ(m.save(QStringLiteral("Firma"), QStringLiteral("Altro")), std::nullopt);
    EXPECT_EQ(m.snippets(),
        (QList<Pair> { { QStringLiteral("Firma"), QStringLiteral("Altro") },
            { QStringLiteral("firma"), QStringLiteral("\n  Un saluto") } }));
    const QString text = readText(path());
    EXPECT_FALSE(text.contains(QStringLiteral("commento")));
    EXPECT_FALSE(text.contains(QStringLiteral("_nascosto")));
    EXPECT_EQ(m.remove(QStringLiteral("Firma")), std::nullopt);
    EXPECT_EQ(m.remove(QStringLiteral("firma")), std::nullopt);
    EXPECT_TRUE(m.snippets().isEmpty());
    EXPECT_TRUE(parseSnippetsText(readText(path())).isEmpty());
}

TEST_F(SnippetsModelTest, AnUnparsableFileIsKeptAside)
{
    write("{ \"mia email\": \"io@example.com\", rotto");
    SnippetsModel m = model();
    m.load();
    EXPECT_TRUE(m.snippets().isEmpty());
    EXPECT_EQ(m.save(QStringLiteral("ciao"), QStringLiteral("Ciao a tutti")), std::nullopt);
    const QStringList aside = QDir(dir.path()).entryList({ QStringLiteral("snippets.json.bad-*") });
    // Exactly one copy: the load and the save that follow it must not each set the broken file
    // aside.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(readText(dir.filePath(aside.first())).contains(QStringLiteral("io@example.com")));
    EXPECT_EQ(m.snippets(), (QList<Pair> { { QStringLiteral("ciao"), QStringLiteral("Ciao a tutti") } }));
}

TEST(SnippetsWrites, AFailedWriteIsReported)
{
    // Nothing can be created under /proc, whoever runs the test.
    const QString path = QStringLiteral("/proc/quenvale-non-esiste/snippets.json");
    SnippetsModel m(UserDefaults::standard(), std::nullopt, [path] { return path; });
    const auto error = m.save(QStringLiteral("nuovo"), QStringLiteral("testo"));
    // Its retry could never land: left waiting, it would keep every later case's retries from all landing.
    UnsavedWrites::shared().forget(QStringLiteral("snippets:") + path);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
}

TEST_F(SnippetsModelTest, DemonstrationSnippetsNeverTouchTheFile)
{
    write("{\"vero\": \"sì\"}");
    // With a list given in place of nullopt, changes stay in memory and still report success.
    SnippetsModel m(UserDefaults::standard(), QList<Pair> { { QStringLiteral("demo"), QStringLiteral("x") } },
        [this] { return path(); });
    m.load();
    EXPECT_EQ(m.save(QStringLiteral("altro"), QStringLiteral("y")), std::nullopt);
    EXPECT_EQ(m.remove(QStringLiteral("demo")), std::nullopt);
    EXPECT_EQ(m.snippets(), (QList<Pair> { { QStringLiteral("altro"), QStringLiteral("y") } }));
    EXPECT_EQ(readText(path()), QStringLiteral("{\"vero\": \"sì\"}"));
}

TEST(SnippetsRules, LimitsCountCharacters)
{
    EXPECT_TRUE(SnippetsModel::canSave(QStringLiteral("t"), QString(4000, u'a')));
    EXPECT_FALSE(SnippetsModel::canSave(QStringLiteral("t"), QString(4001, u'a')));
    EXPECT_FALSE(SnippetsModel::canSave(QStringLiteral(" \t "), QStringLiteral("x")));
    EXPECT_FALSE(SnippetsModel::canSave(QStringLiteral("t"), QString()));
    // Three emoji and two joiners, eight UTF-16 units in all, count as the one character a reader
    // sees.
    EXPECT_EQ(SnippetsModel::characterCount(QStringLiteral("👩‍👩‍👧")), 1);
    // The order is by code value, Z (U+005A), z (U+007A), é (U+00E9), where a dictionary order
    // would put é before z.
    const auto sorted = SnippetsModel::sortPairsByKey(
        { { QStringLiteral("é"), {} }, { QStringLiteral("z"), {} }, { QStringLiteral("Z"), {} } });
    EXPECT_EQ(sorted[0].trigger, QStringLiteral("Z"));
    EXPECT_EQ(sorted[2].trigger, QStringLiteral("é"));
}

} // namespace
