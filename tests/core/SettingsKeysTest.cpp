#include "core/SettingsKeys.h"

#include "DefaultsFixture.h"
#include "platform/UserDefaults.h"
#include "support/PlantedDefaults.h"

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
// Every declared key's name, whatever its type.
QStringList declaredNames()
{
    return SettingsKeys::allNames();
}

// A store call or key helper handed a key spelled as a literal: the key then has no declaration, and no
// check above can see it.
QStringList literalKeyCalls(const QString& text)
{
    static const QRegularExpression call(QStringLiteral(
        R"re((?:\b(?:defaults|store\(\)|standard\(\)|defaults\(\)|m_defaults|standardDefaults\(\))\s*(?:\.|->)\s*)re"
        R"re((?:set|setIfSaved|object|contains|remove|boolValue|integerValue|doubleValue|floatValue|stringValue|)re"
        R"re(stringArray|dictionary|date)|\b(?:scopedKey|perAccountKey|perEmailKey|defaultsBool|defaultsFloat)))re"
        R"re(\(\s*(?:QStringLiteral\(|QLatin1String\(|u)?"(\w*))re"));
    QStringList found;
    auto matches = call.globalMatch(text);
    while (matches.hasNext())
        found << matches.next().captured(1);
    return found;
}
} // namespace

TEST_F(SettingsKeysTest, EveryKeyIsDeclaredOnceWhateverItsType)
{
    const QStringList names = declaredNames();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << names.join(u' ').toStdString();
}

// Text, whole-number and real keys: the declared default when absent, the stored value otherwise.
TEST_F(SettingsKeysTest, TypedKeysReadTheirDeclaredDefaultOrTheStoredValue)
{
    for (const TextSetting& setting : SettingsKeys::allText()) {
        SCOPED_TRACE(setting.key);
        EXPECT_EQ(readSetting(UserDefaults::standard(), setting), QString::fromUtf8(setting.defaultValue));
        writeSetting(UserDefaults::standard(), setting, QStringLiteral("stored value"));
        EXPECT_EQ(readSetting(defaults(), setting), QStringLiteral("stored value"));
    }
    for (const IntegerSetting& setting : SettingsKeys::allInteger()) {
        SCOPED_TRACE(setting.key);
        EXPECT_EQ(readSetting(UserDefaults::standard(), setting), setting.defaultValue);
        writeSetting(UserDefaults::standard(), setting, setting.defaultValue + 7);
        EXPECT_EQ(readSetting(defaults(), setting), setting.defaultValue + 7);
    }
    for (const RealSetting& setting : SettingsKeys::allReal()) {
        SCOPED_TRACE(setting.key);
        EXPECT_DOUBLE_EQ(readSetting(UserDefaults::standard(), setting), setting.defaultValue);
        writeSetting(UserDefaults::standard(), setting, setting.defaultValue + 0.25);
        EXPECT_DOUBLE_EQ(readSetting(defaults(), setting), setting.defaultValue + 0.25);
    }
    // The defaults the views and engines relied on before they were declared here.
    EXPECT_EQ(readSetting(defaults(), SettingsKeys::restingBarColor), QStringLiteral("stored value"));
    removeSetting(defaults(), SettingsKeys::restingBarColor);
    EXPECT_EQ(readSetting(UserDefaults::standard(), SettingsKeys::restingBarColor), QStringLiteral("#1B1C1E"));
    removeSetting(defaults(), SettingsKeys::hotkeyCustomKeyCode);
    EXPECT_EQ(readSetting(UserDefaults::standard(), SettingsKeys::hotkeyCustomKeyCode), -1);
}

TEST_F(SettingsKeysTest, AnAbsentKeyReadsItsDeclaredDefaultAndAStoredOneItsValue)
{
    QSet<QString> names;
    for (const BoolSetting& setting : SettingsKeys::allBool()) {
        SCOPED_TRACE(setting.key);
        EXPECT_FALSE(names.contains(setting.name())) << "declared twice";
        names.insert(setting.name());
        EXPECT_EQ(readSetting(UserDefaults::standard(), setting), setting.defaultValue);
        writeSetting(UserDefaults::standard(), setting, !setting.defaultValue);
        EXPECT_EQ(readSetting(UserDefaults::standard(), setting), !setting.defaultValue);
        EXPECT_EQ(readSetting(defaults(), setting), !setting.defaultValue);
        plantStoredValue(defaults(), setting.name(), QStringLiteral("1"));
        EXPECT_TRUE(readSetting(UserDefaults::standard(), setting)) << "the store's own conversion";
    }
    EXPECT_EQ(SettingsKeys::shareWordsEnabled.scope, SettingScope::perEmail);
    EXPECT_TRUE(SettingsKeys::audioSyncEnabled.defaultValue);
}

// A declared key is spelled only by its declaration: no reader can give it a default of its own. A field
// of a JSON object may share a key's name ({ "language", … }): that is not the setting.
TEST(SettingsKeys, NoDeclaredKeyIsSpelledOutsideItsDeclaration)
{
    // Texts that share a key's name and are no setting: the main window's section ids.
    const QSet<QString> sameWordElsewhere { QStringLiteral("mainwindow/MainSection.cpp dictionary") };
    const QMap<QString, QString> sources = programSources();
    ASSERT_GT(sources.size(), 100);
    const QStringList names = declaredNames();
    for (const QString& name :
        { QString::fromLatin1("languageChosenByUser"), QString::fromLatin1("authUserId"), QString::fromLatin1("audiosSyncIntroAnswered"),
            QString::fromLatin1("feedbackPromptLastShown"), QString::fromLatin1("spokenLanguages"), QString::fromLatin1("domainOverrides") })
        EXPECT_TRUE(names.contains(name)) << name.toStdString() << " is declared, dates, lists and maps included";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QRegularExpression spelled(
            QStringLiteral(R"re((\{\s*(?:QStringLiteral\()?)?"%1")re").arg(QRegularExpression::escape(name)));
        for (auto it = sources.begin(); it != sources.end(); ++it) {
            if (it.key().startsWith(QStringLiteral("core/SettingsKeys.")))
                continue;
            auto matches = spelled.globalMatch(it.value());
            while (matches.hasNext()) {
                const bool jsonField = matches.next().hasCaptured(1);
                EXPECT_TRUE(jsonField || sameWordElsewhere.contains(it.key() + u' ' + name)) << it.key().toStdString();
            }
        }
    }
}

// A key the table does not know is caught where it is used: a store call or key helper given a literal.
TEST(SettingsKeys, NoStoreCallIsGivenALiteralKey)
{
    const struct {
        const char* name;
        const char* line;
        QStringList expected;
    } planted[] = {
        { "standard store", R"(UserDefaults::standard().set(QStringLiteral("plantedKey"), true);)", { "plantedKey" } },
        { "a store member", R"(m_c.defaults->remove(QStringLiteral("plantedKey"));)", { "plantedKey" } },
        { "a store reference", R"(defaults.date(QLatin1String("plantedKey")))", { "plantedKey" } },
        { "per-account helper", R"(perAccountKey(QStringLiteral("plantedKey"), defaults))", { "plantedKey" } },
        { "scoped helper", R"(scopedKey(u"plantedKey"_s, scope))", { "plantedKey" } },
        { "bool reader", R"(defaultsBool(QStringLiteral("plantedKey"), true))", { "plantedKey" } },
        { "declared key", R"(writeSetting(defaults, SettingsKeys::authUserId, id);)", {} },
        { "a text's own contains", R"(text.contains(QStringLiteral("Esc to cancel")))", {} },
    };
    for (const auto& row : planted) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(literalKeyCalls(QString::fromUtf8(row.line)), row.expected);
    }

    const QMap<QString, QString> sources = programSources();
    ASSERT_GT(sources.size(), 100);
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        const bool storeItself = it.key().startsWith(QStringLiteral("platform/"));
        if (!storeItself && !it.key().startsWith(QStringLiteral("core/SettingsKeys."))) {
            EXPECT_EQ(literalKeyCalls(it.value()), QStringList()) << it.key().toStdString();
        }
    }
}

// Dates and lists read none or empty when absent, and what was written otherwise.
TEST_F(SettingsKeysTest, DateAndListKeysReadWhatWasWritten)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    for (const DateSetting& setting : SettingsKeys::allDate()) {
        SCOPED_TRACE(setting.key);
        EXPECT_EQ(readSetting(defaults(), setting), std::nullopt);
        writeSetting(defaults(), setting, when);
        EXPECT_EQ(readSetting(defaults(), setting), when);
    }
    for (const TextListSetting& setting : SettingsKeys::allTextList()) {
        SCOPED_TRACE(setting.key);
        EXPECT_EQ(readSetting(defaults(), setting), QStringList());
        writeSetting(defaults(), setting, QStringList { QStringLiteral("a"), QStringLiteral("b") });
        EXPECT_EQ(readSetting(defaults(), setting), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
        plantStoredValue(defaults(), setting.name(), QVariantList { QStringLiteral("a"), 3 });
        EXPECT_EQ(readSetting(defaults(), setting), QStringList()) << "an element that is not a text";
    }
}

// No key is read with a default of the reader's own: a new key read with a default is declared above,
// where its one default lives. An empty string is no default: it is how a log line shows a raw stored value.
TEST(SettingsKeys, NoKeyIsReadWithADefaultOutsideTheDeclarations)
{
    static const QRegularExpression readers[] = {
        QRegularExpression(QStringLiteral(
            R"re(\b(?:defaultsBool|defaultsFloat|doubleOr|integerOr|positiveIntegerOr|stringOr|boolOr|stringSetting|doubleKey|stringKey)\((?:QStringLiteral\()?"(\w+)"\)?, *([^()]+?|\w+\([^()]*\))\))re")),
        QRegularExpression(QStringLiteral(
            R"re(\b(?:stringValue|integerValue|doubleValue|object)\((?:QStringLiteral\()?"(\w+)"\)?\)\.value_or\(([^()]+?|\w+\([^()]*\))\))re")),
    };
    const auto found = [](const QString& text) {
        QStringList reads;
        for (const QRegularExpression& reader : readers) {
            auto matches = reader.globalMatch(text);
            while (matches.hasNext()) {
                const auto m = matches.next();
                if (m.captured(2).trimmed() != QStringLiteral("QString()"))
                    reads << m.captured(1) + QStringLiteral(" with ") + m.captured(2).trimmed();
            }
        }
        return reads;
    };
    // The readers' forms are still recognised (else this check would see nothing and pass).
    EXPECT_EQ(found(QStringLiteral(R"(x = defaults.stringValue(QStringLiteral("uiHome")).value_or(QStringLiteral("bar"));)")),
        QStringList { QStringLiteral(R"(uiHome with QStringLiteral("bar"))") });
    EXPECT_EQ(found(QStringLiteral(R"(if (defaultsBool(QStringLiteral("overlayEnabled"), true)))")),
        QStringList { QStringLiteral("overlayEnabled with true") });
    EXPECT_EQ(found(QStringLiteral(R"(log(defaults.stringValue(QStringLiteral("asrTier")).value_or(QString()));)")),
        QStringList());

    const QMap<QString, QString> sources = programSources();
    ASSERT_GT(sources.size(), 100);
    for (auto it = sources.begin(); it != sources.end(); ++it)
        EXPECT_EQ(found(it.value()), QStringList()) << it.key().toStdString();
}
