#include "platform/UserDefaults.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {
QStringList badCopies(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral("defaults.json.bad-*") }, QDir::Files);
}
} // namespace

TEST(UserDefaultsConversions, Table)
{
    struct Row {
        const char* name;
        QVariant value;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        std::optional<QString> asString;
    };
    const Row rows[] = {
        { "absent", QVariant(), false, 0, 0.0, std::nullopt },
        { "true", QVariant(true), true, 1, 1.0, std::nullopt },
        { "false", QVariant(false), false, 0, 0.0, std::nullopt },
        { "integer", QVariant(qint64(42)), true, 42, 42.0, QStringLiteral("42") },
        { "negative", QVariant(qint64(-3)), true, -3, -3.0, QStringLiteral("-3") },
        { "zero", QVariant(qint64(0)), false, 0, 0.0, QStringLiteral("0") },
        { "fraction truncates", QVariant(2.75), true, 2, 2.75, QStringLiteral("2.75") },
        { "small fraction is true", QVariant(0.25), true, 0, 0.25, QStringLiteral("0.25") },
        { "string YES", QVariant(QStringLiteral("YES")), true, 0, 0.0, QStringLiteral("YES") },
        { "string True", QVariant(QStringLiteral("True")), true, 0, 0.0, QStringLiteral("True") },
        { "string no", QVariant(QStringLiteral("no")), false, 0, 0.0, QStringLiteral("no") },
        { "numeric string", QVariant(QStringLiteral(" 12.5")), true, 12, 12.5, QStringLiteral(" 12.5") },
        { "leading number", QVariant(QStringLiteral("7 days")), true, 7, 7.0, QStringLiteral("7 days") },
        { "string zero", QVariant(QStringLiteral("0")), false, 0, 0.0, QStringLiteral("0") },
        { "empty string", QVariant(QString()), false, 0, 0.0, QString() },
        { "list", QVariant(QVariantList { 1 }), false, 0, 0.0, std::nullopt },
        { "map", QVariant(QVariantMap { { QStringLiteral("a"), 1 } }), false, 0, 0.0, std::nullopt },
    };
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        defaults.set(QStringLiteral("k"), row.value);
        EXPECT_EQ(defaults.contains(QStringLiteral("k")), row.value.isValid());
        EXPECT_EQ(defaults.boolValue(QStringLiteral("k")), row.asBool);
        EXPECT_EQ(defaults.integerValue(QStringLiteral("k")), row.asInteger);
        EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("k")), row.asDouble);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("k")), row.asString);
    }
}

TEST(UserDefaultsConversions, CollectionsAndDates)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("list"), QStringList { QStringLiteral("a"), QStringLiteral("b") });
    defaults.set(QStringLiteral("mixed"), QVariantList { QStringLiteral("a"), 1 });
    defaults.set(QStringLiteral("map"), QVariantMap { { QStringLiteral("x"), QStringLiteral("y") } });
    const QDateTime when = QDateTime::fromString(QStringLiteral("2025-03-14T08:26:53.589Z"), Qt::ISODateWithMs);
    defaults.set(QStringLiteral("when"), when);

    EXPECT_EQ(defaults.stringArray(QStringLiteral("list")), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(defaults.stringArray(QStringLiteral("mixed")), std::nullopt);
    EXPECT_EQ(defaults.stringArray(QStringLiteral("map")), std::nullopt);
    EXPECT_EQ(defaults.dictionary(QStringLiteral("map"))->value(QStringLiteral("x")).toString(), QStringLiteral("y"));
    EXPECT_EQ(defaults.dictionary(QStringLiteral("list")), std::nullopt);
    EXPECT_EQ(defaults.date(QStringLiteral("when")), when);
    EXPECT_EQ(defaults.date(QStringLiteral("list")), std::nullopt);

    // A fresh store reads back the same values from the file.
    UserDefaults reread(dir.filePath(QStringLiteral("defaults.json")));
    EXPECT_EQ(reread.date(QStringLiteral("when")), when);
    EXPECT_EQ(reread.stringArray(QStringLiteral("list")), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(reread.object(QStringLiteral("map")), defaults.object(QStringLiteral("map")));
}

TEST(UserDefaultsPresence, StoredFalseZeroAndEmptyArePresentAndRemovalIsAbsence)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    QStringList changed;
    QObject::connect(&defaults, &UserDefaults::changed, [&](const QString& key) { changed.append(key); });
    defaults.set(QStringLiteral("flag"), false);
    defaults.set(QStringLiteral("count"), 0);
    defaults.set(QStringLiteral("name"), QString());
    for (const auto& key : { QStringLiteral("flag"), QStringLiteral("count"), QStringLiteral("name") })
        EXPECT_TRUE(defaults.contains(key)) << key.toStdString();
    EXPECT_EQ(changed, (QStringList { QStringLiteral("flag"), QStringLiteral("count"), QStringLiteral("name") }));

    defaults.set(QStringLiteral("flag"), QVariant());
    EXPECT_FALSE(defaults.contains(QStringLiteral("flag")));
    defaults.remove(QStringLiteral("count"));
    defaults.remove(QStringLiteral("never-there"));
    EXPECT_FALSE(defaults.object(QStringLiteral("count")).isValid());
    EXPECT_EQ(changed.count(), 5) << "removing an absent key changes nothing";
    EXPECT_EQ(
        UserDefaults(dir.filePath(QStringLiteral("defaults.json"))).keys(), QStringList { QStringLiteral("name") });
}

TEST(UserDefaultsFile, BadFilesAreKeptAsideAndNeverOverwritten)
{
    struct Row {
        const char* name;
        QByteArray content;
    };
    const Row rows[] = {
        { "not JSON", "{\"language\": \"it\",," },
        { "not an object", "[1, 2]" },
        { "not UTF-8", "{\"dictionary\": \"perch\xe9\"}" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("defaults.json"));
        writeFile(path, row.content);
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.keys().isEmpty());
        const QStringList copies = badCopies(dir.path());
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(readFile(dir.filePath(copies.first())), row.content);

        defaults.set(QStringLiteral("language"), QStringLiteral("en"));
        EXPECT_EQ(readFile(dir.filePath(copies.first())), row.content) << "the kept copy is never touched";
        EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("language")), QStringLiteral("en"));
    }
}

TEST(UserDefaultsFile, MissingFileStartsEmptyAndUnrelatedKeysSurvive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/defaults.json"));
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.keys().isEmpty());
    defaults.set(QStringLiteral("a"), 1);
    writeFile(path, readFile(path)); // unchanged bytes
    UserDefaults other(path);
    other.set(QStringLiteral("b"), 2);
    EXPECT_EQ(UserDefaults(path).keys(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(badCopies(dir.filePath(QStringLiteral("sub"))).isEmpty());
}

TEST(UserDefaultsThreads, ConcurrentReadsAndWritesStayConsistent)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    std::atomic<bool> bad { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                defaults.set(QStringLiteral("k%1").arg(t), i);
                const qint64 read = defaults.integerValue(QStringLiteral("k%1").arg(t));
                if (read != i)
                    bad = true;
            }
        });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                (void)defaults.boolValue(QStringLiteral("k0"));
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(bad);
    UserDefaults reread(dir.filePath(QStringLiteral("defaults.json")));
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reread.integerValue(QStringLiteral("k%1").arg(t)), 49);
}
