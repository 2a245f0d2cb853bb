// The whole program on a display, signed in against the backend filled with users and sessions: an
// administrator's tray menu opens the admin dashboard, which draws the backend's users as this process
// draws them from the same endpoints; an ordinary account's menu has no such entry.
#include "app/ProgramLog.h"
#include "WindowPixels.h"
#include "admin/AdminDashboardView.h"
#include "AdminSeed.h"
#include "FixedAdminAccount.h"
#include "admin/AdminUsersTable.h"
#include "account/AuthTokenStore.h"
#include "platform/AppPaths.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString adminEmail = QStringLiteral("admin@quenvale.app");

// The token the sign-in left where the program reads it.
QString storedToken()
{
    const OwnerOnlyFileSecretStore secrets(applicationSupportDirectory() + QStringLiteral("/secrets"));
    QFile file(secrets.filePath(AuthTokenStore::service, AuthTokenStore::account));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

class AdminProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
        QString failure;
        ASSERT_TRUE(seed.fill(desktop.backend(), 12, 6, 20, &failure)) << failure.toStdString();
    }

    // The program launched signed in as that account, its launch finished.
    RunningProgram& launchAs(const QString& email)
    {
        EXPECT_TRUE(desktop.signIn(email)) << desktop.error().toStdString();
        if (email == adminEmail) {
            EXPECT_TRUE(desktop.backend().grantAdministrator(email));
        }
        EXPECT_TRUE(desktop.launch()) << desktop.error().toStdString();
        return desktop.program();
    }

    // Each case signs in the account it launches as.
    SignedInDesktop desktop { { .tray = true } };
    XvfbSession& session() { return desktop.session(); }
    TrayHost& tray() { return desktop.tray(); }
    AdminSeed seed;
};

TEST_F(AdminProgram, AnAdministratorOpensTheDashboardFromTheTrayAndAnOrdinaryAccountHasNoEntry)
{
    const QString display = session().displayName();
    int adminMenuHeight = 0;
    {
        RunningProgram& program = launchAs(adminEmail);
        const QString token = storedToken();
        ASSERT_FALSE(token.isEmpty());
        // The second entry from the bottom, just above quitting.
        ASSERT_TRUE(tray().chooseFromMenuBottom(2)) << tray().error().toStdString();
        adminMenuHeight = tray().menuRect()->height();
        std::optional<std::pair<QString, QRect>> found;
        ASSERT_TRUE(waitUntil([&] {
            found = findWindow(session(), { QStringLiteral("--name"), QStringLiteral("^Dashboard admin Quenvale$") },
                [](const QRect& r) { return r.width() > 400; });
            return found.has_value();
        })) << "the admin dashboard is not on the display";

        // The same view here, at the window's size, from the same endpoints with the same token.
        AdminServices services = AdminServices::against({ desktop.backend().baseUrl(), desktop.backend().baseUrl() });
        services.account = std::make_shared<FixedAdminAccount>(token);
        AdminDashboardView here(services);
        here.resize(found->second.size());
        here.show();
        ASSERT_TRUE(waitUntil([&] { return !here.state().loading && here.state().insights; }));
        ASSERT_FALSE(here.state().errorText) << here.state().errorText->toStdString();
        ASSERT_EQ(here.usersTable()->rows().size(), seed.users.size() + 1);
        EXPECT_TRUE(here.summaryText().startsWith(QStringLiteral("%1 utenti · ").arg(seed.users.size() + 1)))
            << here.summaryText().toStdString();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The users' entries as far as the window shows them on the display: e-mail, client, last access,
        // dictations, days, top %. The administrator's own entry is left out: the program's launch may
        // have reported its usage after the window loaded.
        AdminUsersTable* table = here.usersTable();
        const int visibleHeight = std::min(here.height(), 768 - found->second.y());
        QList<QRect> entries;
        for (qsizetype i = 0; i < table->rows().size(); ++i) {
            const QRect entry(table->mapTo(&here, table->entryRect(i).topLeft()), table->entryRect(i).size());
            if (table->rows()[i].email != adminEmail && entry.bottom() < visibleHeight)
                entries.append(entry);
        }
        ASSERT_GE(entries.size(), 3) << "too few entries in view to compare";
        EXPECT_TRUE(waitUntil([&] {
            return std::all_of(entries.begin(), entries.end(), [&](const QRect& entry) {
                return looksAlike(windowPixels(display, found->first, entry), here.grab(entry).toImage());
            });
        })) << "the dashboard's users are not drawn as the backend's";
        program.stop();
    }

    // An ordinary account: the menu is one entry shorter, and the entry above quitting is the feedback's.
    RunningProgram& program = launchAs(QStringLiteral("qualcuno@example.com"));
    ASSERT_TRUE(tray().chooseFromMenuBottom(2)) << tray().error().toStdString();
    EXPECT_LT(tray().menuRect()->height(), adminMenuHeight) << "an ordinary account's menu offers the dashboard";
    EXPECT_TRUE(waitUntil([&] {
        return findWindow(session(), { QStringLiteral("--name"), QStringLiteral("(parere su|feedback on) Quenvale$") },
            [](const QRect& r) { return r.width() > 200; })
            .has_value();
    })) << "the feedback window did not open";
    EXPECT_FALSE(findWindow(session(), { QStringLiteral("--name"), QStringLiteral("^Dashboard admin Quenvale$") },
        [](const QRect&) { return true; }));
    program.stop();
}

} // namespace
