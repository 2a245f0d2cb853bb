#include "core/AccountScope.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include "DefaultsFixture.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

class SettingsFollowTheAccount : public DefaultsFixture { };

namespace {
void signIn(const QString& userId)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::authUserId, userId);
}

// The names the store's file holds, as a restart would read them.
QStringList namesOnDisk()
{
    QFile file(UserDefaults::standard().filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().keys();
}

struct PerAccountKey {
    const char* name;
    // The key's name as declared: the disk must hold it under name + "." + account scope.
    QString declared;
    std::function<void(int)> write;
    // What the reader gives, as text; fallback is the declared default's.
    std::function<QString()> read;
    QString fallback;
};

QString text(qint64 number)
{
    return QString::number(number);
}

const NullStylePackView noPack;

// Keys read and written by the program's own functions and by their declarations alone: no row names an
// account.
std::vector<PerAccountKey> perAccountKeys()
{
    namespace K = SettingsKeys;
    const QDateTime day(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
    return {
        { "dictation count", K::dictationCount.name(), [](int v) { setDictationCount(UserDefaults::standard(), v); },
            [] { return text(::dictationCount(UserDefaults::standard())); }, QStringLiteral("0") },
        { "style tone", QStringLiteral("styleTone-work"),
            [](int v) { setStyleTone(UserDefaults::standard(), StyleCategory::work, v == 1 ? StyleTone::formal : StyleTone::excited); },
            [] { return rawValue(styleTone(UserDefaults::standard(), StyleCategory::work, noPack)); }, QStringLiteral("casual") },
        { "first name", K::accountFirstName.name(),
            [](int v) { writeSetting(UserDefaults::standard(), K::accountFirstName, QStringLiteral("Nome%1").arg(v)); },
            [] { return readSetting(UserDefaults::standard(), K::accountFirstName); }, QString() },
        { "session sync switch", K::sessionSyncEnabled.name(),
            [](int v) { writeSetting(UserDefaults::standard(), K::sessionSyncEnabled, v == 1); },
            [] { return readSetting(UserDefaults::standard(), K::sessionSyncEnabled) ? QStringLiteral("on") : QStringLiteral("off"); },
            QStringLiteral("off") },
        { "connector terms", K::connectorTerms.name(),
            [](int v) { writeSetting(UserDefaults::standard(), K::connectorTerms, QStringList { QStringLiteral("Termine%1").arg(v) }); },
            [] { return readSetting(UserDefaults::standard(), K::connectorTerms).join(u','); }, QString() },
        { "consent date", K::syncConsentDate.name(), [day](int v) { writeSetting(UserDefaults::standard(), K::syncConsentDate, day.addDays(v)); },
            [] {
                const auto when = readSetting(UserDefaults::standard(), K::syncConsentDate);
                return when ? when->toString(Qt::ISODate) : QString();
            },
            QString() },
    };
}
} // namespace

// Written under one account, a per-account key is another account's default, and comes back with its
// account; the file holds it under name + "." + the account's scope, as it always did.
TEST_F(SettingsFollowTheAccount, APerAccountKeyFollowsTheSignedInAccountByItself)
{
    const QString scopeA = accountScope(QStringLiteral("utente-a"), std::nullopt);
    const QString scopeB = accountScope(QStringLiteral("utente-b"), std::nullopt);
    for (const PerAccountKey& key : perAccountKeys()) {
        SCOPED_TRACE(key.name);
        defaults().removeAll();
        signIn(QStringLiteral("utente-a"));
        key.write(1);
        const QString firstValue = key.read();
        ASSERT_NE(firstValue, key.fallback);
        EXPECT_TRUE(namesOnDisk().contains(key.declared + u'.' + scopeA)) << namesOnDisk().join(u' ').toStdString();
        EXPECT_FALSE(namesOnDisk().contains(key.declared)) << "the plain name is the signed-out one";

        signIn(QStringLiteral("utente-b"));
        EXPECT_EQ(key.read(), key.fallback) << "another account starts from the default";
        key.write(2);
        const QString secondValue = key.read();
        EXPECT_NE(secondValue, firstValue);
        EXPECT_TRUE(namesOnDisk().contains(key.declared + u'.' + scopeB));

        signIn(QStringLiteral("utente-a"));
        EXPECT_EQ(key.read(), firstValue) << "the first account's value comes back";
        signIn(QStringLiteral("utente-b"));
        EXPECT_EQ(key.read(), secondValue);

        removeSetting(defaults(), SettingsKeys::authUserId);
        EXPECT_EQ(key.read(), key.fallback) << "signed out: the plain name";
        key.write(3);
        EXPECT_TRUE(namesOnDisk().contains(key.declared));
        signIn(QStringLiteral("utente-a"));
        EXPECT_EQ(key.read(), firstValue);
    }
}

// A key of the installation stays one value whoever signs in, and its plain name is the only one.
TEST_F(SettingsFollowTheAccount, ASharedKeyIsTheSameForEveryAccount)
{
    signIn(QStringLiteral("utente-a"));
    writeSetting(UserDefaults::standard(), SettingsKeys::overlayScale, 1.5);
    signIn(QStringLiteral("utente-b"));
    EXPECT_DOUBLE_EQ(readSetting(UserDefaults::standard(), SettingsKeys::overlayScale), 1.5);
    EXPECT_TRUE(namesOnDisk().contains(SettingsKeys::overlayScale.name()));
}

// A name given exactly (another account's scope, the plain form) is used as given whoever is signed in.
TEST_F(SettingsFollowTheAccount, ANameGivenExactlyIsNotMovedIntoTheAccount)
{
    const QString scopeA = accountScope(QStringLiteral("utente-a"), std::nullopt);
    signIn(QStringLiteral("utente-b"));
    writeSetting(defaults(), inScope(SettingsKeys::dictationCount, scopeA), qint64(4));
    writeSetting(defaults(), plainName(SettingsKeys::accountFirstName), QStringLiteral("Prima"));
    EXPECT_EQ(dictationCount(UserDefaults::standard()), 0);
    EXPECT_EQ(readSetting(UserDefaults::standard(), SettingsKeys::accountFirstName), QString());
    EXPECT_TRUE(namesOnDisk().contains(SettingsKeys::accountFirstName.name()));
    signIn(QStringLiteral("utente-a"));
    EXPECT_EQ(dictationCount(UserDefaults::standard()), 4);
}
