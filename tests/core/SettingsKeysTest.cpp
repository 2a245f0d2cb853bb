#include "core/SettingsKeys.h"

#include "DefaultsFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

class SettingsKeysTest : public DefaultsFixture { };

namespace {
// The program's sources with their comments blanked out (a comment may name a key).
QMap<QString, QString> programSources()
{
    const QString root = qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/src");
    static const QRegularExpression comment(
        QStringLiteral(R"(//[^\n]*|/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption);
    QMap<QString, QString> sources;
    QDirIterator it(
        root, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            sources.insert(file.fileName().mid(root.size() + 1),
                QString::fromUtf8(file.readAll()).replace(comment, QStringLiteral(" ")));
    }
    return sources;
}
} // namespace

TEST_F(SettingsKeysTest, AnAbsentKeyReadsItsDeclaredDefaultAndAStoredOneItsValue)
{
    QSet<QString> names;
    for (const BoolSetting& setting : SettingsKeys::allBool()) {
        SCOPED_TRACE(setting.key);
        EXPECT_FALSE(names.contains(setting.name())) << "declared twice";
        names.insert(setting.name());
        EXPECT_EQ(readSetting(setting), setting.defaultValue);
        writeSetting(setting, !setting.defaultValue);
        EXPECT_EQ(readSetting(setting), !setting.defaultValue);
        EXPECT_EQ(readSetting(defaults(), setting), !setting.defaultValue);
        defaults().set(setting.name(), QStringLiteral("1"));
        EXPECT_TRUE(readSetting(setting)) << "the store's own conversion";
    }
    EXPECT_EQ(SettingsKeys::shareWordsEnabled.scope, SettingScope::perAccount);
    EXPECT_TRUE(SettingsKeys::audioSyncEnabled.defaultValue);
}

// A declared key is spelled only by its declaration: no reader can give it a default of its own.
TEST(SettingsKeys, NoDeclaredKeyIsSpelledOutsideItsDeclaration)
{
    const QMap<QString, QString> sources = programSources();
    ASSERT_GT(sources.size(), 100);
    for (const BoolSetting& setting : SettingsKeys::allBool()) {
        SCOPED_TRACE(setting.key);
        const QString quoted = u'"' + setting.name() + u'"';
        for (auto it = sources.begin(); it != sources.end(); ++it)
            EXPECT_FALSE(it.value().contains(quoted)) << it.key().toStdString();
    }
}

// Keys not declared yet: none is read with two different defaults anywhere in the program. An empty string
// is no default: it is how a log line shows a raw stored value.
TEST(SettingsKeys, NoKeyIsReadWithTwoDifferentDefaults)
{
    static const QRegularExpression readers[] = {
        QRegularExpression(QStringLiteral(
            R"re(\b(?:defaultsBool|defaultsFloat|doubleOr|integerOr|positiveIntegerOr|stringOr|boolOr|stringSetting|doubleKey|stringKey)\((?:QStringLiteral\()?"(\w+)"\)?, *([^()]+?|\w+\([^()]*\))\))re")),
        QRegularExpression(QStringLiteral(
            R"re(\b(?:stringValue|integerValue|doubleValue|object)\((?:QStringLiteral\()?"(\w+)"\)?\)\.value_or\(([^()]+?|\w+\([^()]*\))\))re")),
    };
    const auto canonical = [](const QString& text) {
        bool number = false;
        const double value = text.toDouble(&number);
        return number ? QString::number(value) : text;
    };
    QMap<QString, QMap<QString, QString>> defaultsOf; // key -> default -> where
    const QMap<QString, QString> sources = programSources();
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        for (const QRegularExpression& reader : readers) {
            auto matches = reader.globalMatch(it.value());
            while (matches.hasNext()) {
                const auto m = matches.next();
                const QString fallback = m.captured(2).trimmed();
                if (fallback != QStringLiteral("QString()"))
                    defaultsOf[m.captured(1)].insert(canonical(fallback), it.key());
            }
        }
    }
    ASSERT_GT(defaultsOf.size(), 10) << "the readers' forms changed: this check sees nothing";
    for (auto it = defaultsOf.begin(); it != defaultsOf.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        QStringList seen;
        for (auto d = it.value().begin(); d != it.value().end(); ++d)
            seen << d.key() + QStringLiteral(" in ") + d.value();
        EXPECT_EQ(it.value().size(), 1) << seen.join(u"; ").toStdString();
    }
}
