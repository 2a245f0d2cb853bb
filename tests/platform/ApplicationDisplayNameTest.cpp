/*
 * Checks how an application's id becomes the name shown for it. The fixture writes desktop entries
 * into two folders under the test home before every test, and folders() lists them with the user's
 * first. The first two tests pass folders and locale explicitly. The last one calls
 * forApplicationId, which finds its own sources, so that test sets the frontmost application and a
 * file in the standard applications folder instead.
 */
#include "platform/ApplicationDisplayName.h"

#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Two application folders, the user's first, as the XDG search order has them.
class ApplicationDisplayNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        user = testHome() + QStringLiteral("/names-user/applications");
        system = testHome() + QStringLiteral("/names-system/applications");
        // The Italian name comes before the plain one and an action's name follows, so neither the
        // first nor the last Name line can be taken blindly.
        writeFile(system + QStringLiteral("/org.gnome.Terminal.desktop"),
            "[Desktop Entry]\nType=Application\nName[it]=Terminale\nName=Terminal\nName[de]=Konsole\n"
            "[Desktop Action new-window]\nName=New Window\n");
        // On disk the value reads Visual\sEditor and two blanks: \s is the desktop-entry escape
        // for a space, and the blanks at the end do not belong to the name.
        writeFile(system + QStringLiteral("/code.desktop"), "[Desktop Entry]\nName=Visual\\sEditor  \nExec=code\n");
        writeFile(user + QStringLiteral("/code.desktop"), "[Desktop Entry]\nName=My Editor\n");
        // A sub-folder becomes part of the id with a dash, so this file answers to kde-okular.
        writeFile(system + QStringLiteral("/kde/okular.desktop"), "[Desktop Entry]\nName=Okular\n");
        writeFile(system + QStringLiteral("/actions-only.desktop"), "[Desktop Action x]\nName=Not the app\n");
        writeFile(system + QStringLiteral("/empty-name.desktop"), "[Desktop Entry]\nName=\n");
    }

    QStringList folders() const { return { user, system }; }
    QString user;
    QString system;
};

TEST_F(ApplicationDisplayNameTest, NameComesFromTheDesktopEntryOfTheId)
{
    struct Row {
        const char* name;
        QString id;
        QString locale;
        std::optional<QString> expected;
    };
    // The path row is no plain miss: from either folder ../applications/code leads back to an
    // existing code.desktop, so the missing name shows that the id itself is refused. en_US
    // matches neither the it nor the de key and gets the plain name, while it_IT finds the it key
    // by its language alone.
    const Row rows[] = {
        { "plain name", QStringLiteral("org.gnome.Terminal"), QStringLiteral("en_US"), QStringLiteral("Terminal") },
        { "language translation", QStringLiteral("org.gnome.Terminal"), QStringLiteral("it_IT"),
            QStringLiteral("Terminale") },
        { "the user's entry hides the system's", QStringLiteral("code"), QStringLiteral("en_US"),
            QStringLiteral("My Editor") },
        { "a dash read as a sub-folder", QStringLiteral("kde-okular"), QStringLiteral("en_US"),
            QStringLiteral("Okular") },
        { "a name only in an action group", QStringLiteral("actions-only"), QStringLiteral("en_US"), std::nullopt },
        { "an empty name", QStringLiteral("empty-name"), QStringLiteral("en_US"), std::nullopt },
        { "no entry", QStringLiteral("xterm"), QStringLiteral("en_US"), std::nullopt },
        { "a path instead of an id", QStringLiteral("../applications/code"), QStringLiteral("en_US"), std::nullopt },
        { "no id", QString(), QStringLiteral("en_US"), std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ApplicationDisplayName::fromDesktopEntry(row.id, folders(), row.locale), row.expected);
    }
    // Escapes and surrounding blanks of a value.
    EXPECT_EQ(ApplicationDisplayName::fromDesktopEntry(QStringLiteral("code"), { system }, QStringLiteral("en_US")),
        QStringLiteral("Visual Editor"));
}

TEST_F(ApplicationDisplayNameTest, WithoutAnEntryTheWindowClassIsTheName)
{
    ApplicationIdentity identity;
    identity.appId = QStringLiteral("xtextreceiver");
    identity.wmClass = QStringLiteral("XTextReceiver");
    EXPECT_EQ(ApplicationDisplayName::forIdentity(identity, folders(), QStringLiteral("en_US")),
        QStringLiteral("XTextReceiver"));
    // A desktop entry wins over the window class, and with neither an id nor a class there is no
    // name.
    identity.appId = QStringLiteral("org.gnome.Terminal");
    identity.wmClass = QStringLiteral("Gnome-terminal");
    EXPECT_EQ(
        ApplicationDisplayName::forIdentity(identity, folders(), QStringLiteral("en_US")), QStringLiteral("Terminal"));
    EXPECT_EQ(
        ApplicationDisplayName::forIdentity(ApplicationIdentity {}, folders(), QStringLiteral("en_US")), std::nullopt);
}

// The frontmost application lends its window class only while it still has the id asked about.
class FixedFront final : public FrontmostApplication {
public:
    explicit FixedFront(ApplicationIdentity identity)
        : m_identity(std::move(identity))
    {
    }
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::optional<ApplicationIdentity> frontmost() override { return m_identity; }

private:
    ApplicationIdentity m_identity;
};

TEST_F(ApplicationDisplayNameTest, AnIdLooksAtTheFrontmostApplicationAndTheUsersEntries)
{
    ApplicationIdentity front;
    front.appId = QStringLiteral("qvreceiver");
    front.wmClass = QStringLiteral("QvReceiver");
    ScopedFacility<FrontmostApplication> guard(std::make_shared<FixedFront>(front));
    const QString entry
        = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QStringLiteral("/otherapp.desktop");
    // The folder may still hold the file from an earlier run, and the missing name expected below
    // needs it gone.
    QFile::remove(entry);
    EXPECT_EQ(ApplicationDisplayName::forApplicationId(QStringLiteral("qvreceiver")), QStringLiteral("QvReceiver"));
    // The application in front has another id, so its window class is not lent. The same question
    // gets an answer once the entry exists, so this miss must not be remembered.
    EXPECT_EQ(ApplicationDisplayName::forApplicationId(QStringLiteral("otherapp")), std::nullopt);
    // The test home's data folder is the user's: an entry there names an application that is not in front.
    writeFile(entry, "[Desktop Entry]\nName=Other App\n");
    EXPECT_EQ(ApplicationDisplayName::forApplicationId(QStringLiteral("otherapp")), QStringLiteral("Other App"));
    QFile::remove(entry);
}

} // namespace
