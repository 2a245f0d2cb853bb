#include "core/SettingsKeys.h"
#include "ProgramLog.h"

#include "account/AuthTokenStore.h"
#include "account/sync/SessionSyncConsent.h"
#include "core/AppFolders.h"
#include "platform/AppPaths.h"
#include "platform/HttpClient.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/BackendProcess.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

const QString email = QStringLiteral("Nuova.Utente@example.com");
const QString password = QStringLiteral("una password lunga");
const QString spoken = QStringLiteral("ciao dal programma vero");

enum class Browser {
    // Only records the page it was asked to open.
    recording,
    // Signs in on the page's form and hands the return link to the desktop's opener.
    returningTheLink,
    // Signs in on the page's form and sends its last form: the token and the e-mail to the program's address.
    postingTheLastForm,
};

// A browser for the program, as a shell script: each opened address goes to "<script>.opened".
QString writeBrowser(const QString& name, Browser kind)
{
    const QString path = testHome() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray script = "#!/bin/sh\necho \"$1\" >> \"$0.opened\"\n";
    // The value of a field of the page in $2: field NAME PAGE.
    const QByteArray field = "field() { echo \"$2\" | grep -o \"name=\\\"$1\\\" value=\\\"[^\\\"]*\\\"\" | head -n 1 "
                             "| sed 's/^.*value=\"//; s/\"$//; s/&amp;/\\&/g'; }\n";
    const QByteArray signIn
        = "page=$(curl -sf \"$1\") || exit 1\n"
          "echo \"$page\" | grep -q 'name=\"password\"' || exit 1\n"
          "origin=$(echo \"$1\" | sed 's#^\\(https*://[^/]*\\).*#\\1#')\n"
          "reply=$(curl -s --data-urlencode \"email=$QV_TEST_EMAIL\" --data-urlencode \"password=$QV_TEST_PASSWORD\" "
          "--data-urlencode \"return=$(field return \"$page\")\" -d action=login -d lang=en \"$origin/login\")\n";
    if (kind != Browser::recording)
        script += field + signIn;
    if (kind == Browser::returningTheLink)
        script += "link=$(echo \"$reply\" | grep -o 'href=\"quenvale://auth#[^\"]*\"' | head -n 1 "
                  "| sed 's/^href=\"//; s/\"$//; s/&amp;/\\&/g')\n"
                  "[ -n \"$link\" ] || exit 1\n"
                  "exec xdg-open \"$link\"\n";
    if (kind == Browser::postingTheLastForm)
        script
            += "action=$(echo \"$reply\" | grep -o 'id=\"return-form\" method=\"post\" action=\"[^\"]*\"' | head -n 1 "
               "| sed 's/^.*action=\"//; s/\"$//; s/&amp;/\\&/g')\n"
               "token=$(field token \"$reply\")\n"
               "[ -n \"$action\" ] && [ -n \"$token\" ] || exit 1\n"
               "exec curl -sf --data-urlencode \"token=$token\" --data-urlencode \"email=$(field email \"$reply\")\" "
               "-o \"$0.returned\" \"$action\"\n";
    file.write(script);
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The program with the private sound server's microphone, the stand-in speech server (found on PATH)
// and the browser above.
QProcessEnvironment accountProgramEnvironment(
    const QString& display, const BackendProcess& backend, const QString& browser, const PulseServer& pulse)
{
    QProcessEnvironment env = programEnvironment(display, &backend);
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.address());
    env.insert(QStringLiteral("PATH"),
        qEnvironmentVariable("QV_STANDIN_BIN") + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(
        QStringLiteral("STANDIN_WHISPER_REPLY"), QStringLiteral("{\"text\":\" ") + spoken + QStringLiteral("\"}"));
    env.insert(QStringLiteral("BROWSER"), browser);
    env.insert(QStringLiteral("QV_TEST_EMAIL"), email);
    env.insert(QStringLiteral("QV_TEST_PASSWORD"), password);
    return env;
}

bool waitLong(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(peerDeadline);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// The values of one column of the backend's database.
QStringList storedValues(const BackendProcess& backend, const QString& sql)
{
    const QString name = QStringLiteral("account-program-check");
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(backend.databasePath());
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql))
                while (query.next())
                    values.append(query.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

// The shortcut held while the known sound plays into the microphone, as a speaker holds it.
void holdShortcut(const XvfbSession& session, const LogMark& mark, bool expectStart)
{
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }));
    if (expectStart) {
        EXPECT_TRUE(waitLong([&] { return mark.since().contains(QStringLiteral("PTT start")); }))
            << mark.since().toStdString();
        pump(2500);
    } else {
        pump(500);
    }
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") }));
}

// A new user on a fresh machine: the program opens the sign-in page, the browser signs in and hands
// the return link to xdg-open, which finds the program through the entry it registered at start, the session becomes
// the server's user; the shortcut held over a real window types the dictation there and the session reaches the backend
// with the window's application name. A token the backend then revokes ends the session at the next launch's GET me:
// the shortcut is refused again and opens the sign-in page, and nothing is typed.
TEST(AccountProgram, BrowserSignInDictationThenARevokedTokenRefusesDictationAgain)
{
    // Only the lines this case's programs wrote: an earlier case may have run the program in the same home.
    const LogMark mark;
    for (const char* program : { "Xvfb", "openbox", "curl", "xdotool", "pulseaudio", "pactl", "ffmpeg", "xdg-open" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    ASSERT_TRUE(QFileInfo(qEnvironmentVariable("QV_STANDIN_BIN") + QStringLiteral("/whisper-server")).isExecutable())
        << "the stand-in speech server is not built";
    XvfbSession session;
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    PulseServer pulse;
    ASSERT_TRUE(pulse.isRunning()) << pulse.error().toStdString();
    const QString tone = testHome() + QStringLiteral("/account-speech.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 8.0, 0.5));
    QString error;
    const auto front = LinuxFacilities::makeX11FrontmostApplication(session.displayName(), &error);
    ASSERT_TRUE(front) << error.toStdString();
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    ASSERT_FALSE(backend.signUp(email, password).isEmpty());

    // Past onboarding, with a speech model in place: the launch itself opens the sign-in page.
    {
        QString failure;
        ASSERT_TRUE(becomeReturningUser(&failure)) << failure.toStdString();
    }

    const QString browser = writeBrowser(QStringLiteral("signing-browser"), Browser::returningTheLink);
    const QString received = testHome() + QStringLiteral("/account-received.txt");
    QFile::remove(received);
    std::unique_ptr<ChildProcess> receiver;
    const OwnerOnlyFileSecretStore secrets(applicationSupportDirectory() + QStringLiteral("/secrets"));
    const QString tokenFile = secrets.filePath(AuthTokenStore::service, AuthTokenStore::account);
    {
        RunningProgram program(accountProgramEnvironment(session.displayName(), backend, browser, pulse));
        ASSERT_TRUE(program.process.waitForStarted(30000));
        ASSERT_TRUE(waitLong([] {
            return UserDefaults::standard().stringValue(SettingsKeys::authUserId.name()).has_value();
        })) << mark.since().toStdString();
        // The new account shares its sessions (the settings page would ask; the defaults are where it writes).
        setSessionSyncEnabled(true, UserDefaults::standard());
        setSyncConsentGiven(true, UserDefaults::standard());
        // The desktop's database names the program's own entry as the link's handler.
        QProcess query;
        query.setProcessEnvironment(accountProgramEnvironment(session.displayName(), backend, browser, pulse));
        query.start(QStringLiteral("xdg-mime"),
            { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/quenvale") });
        ASSERT_TRUE(query.waitForFinished(30000));
        EXPECT_EQ(query.readAllStandardOutput().trimmed(), "quenvale.desktop");
        const QString log = mark.since();
        EXPECT_TRUE(log.contains(QStringLiteral("login: apro la pagina di accesso nel browser (")
            + backend.baseUrl().toString() + QStringLiteral("/login?lang=")))
            << log.toStdString();
        EXPECT_TRUE(mark.waitFor(QStringLiteral("auth keychain: nessun bus di sessione; token in un file 0600")))
            << log.toStdString();
        EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::authEmail.name()), email);
        EXPECT_TRUE(QFile::exists(tokenFile));
        EXPECT_EQ(QFile::permissions(tokenFile) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

        // Signed in: a dictation into a real window of the display.
        receiver = startTextReceiver(session, *front, received, QStringLiteral("QvReceiver"));
        ASSERT_TRUE(receiver) << "the receiving window never became the active one";
        const auto player = pulse.play(tone);
        ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
        holdShortcut(session, mark, true);
        EXPECT_TRUE(waitLong([&] { return readText(received).contains(spoken, Qt::CaseInsensitive); }))
            << "received: " << readText(received).toStdString() << "\n"
            << mark.since().toStdString();
        EXPECT_TRUE(mark.waitFor(QStringLiteral("iniezione completata"))) << mark.since().toStdString();
        // The session reached the backend under the window's application name.
        EXPECT_TRUE(waitLong([&] {
            return storedValues(backend, QStringLiteral("SELECT body FROM sync_sessions"))
                .join(QString())
                .contains(QStringLiteral("\"app\":\"QvReceiver\""));
        })) << storedValues(backend, QStringLiteral("SELECT body FROM sync_sessions")).join(u'\n').toStdString()
            << mark.linesWith(QStringLiteral("session-sync")).join(u'\n').toStdString();
        program.stop();
    }
    const QString typed = readText(received);

    // The backend revokes the stored token (as a sign-out on another device would).
    QFile file(tokenFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    HttpRequest logout;
    logout.method = "POST";
    logout.url = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/auth/logout"));
    logout.headers.append({ "Authorization", "Bearer " + file.readAll() });
    ASSERT_EQ(HttpClient::perform(logout).response.status, 204);

    const QString recorder = writeBrowser(QStringLiteral("recording-browser"), Browser::recording);
    QFile::remove(recorder + QStringLiteral(".opened"));
    const LogMark relaunch;
    RunningProgram again(accountProgramEnvironment(session.displayName(), backend, recorder, pulse));
    ASSERT_TRUE(again.process.waitForStarted(30000));
    // The two keys go in two writes of the settings file: both are awaited.
    ASSERT_TRUE(waitLong([] {
        const UserDefaults& defaults = UserDefaults::standard();
        return !defaults.stringValue(SettingsKeys::authEmail.name())
            && !defaults.stringValue(SettingsKeys::authUserId.name());
    })) << mark.since().toStdString();
    EXPECT_TRUE(waitLong([&] { return !QFile::exists(tokenFile); }));
    EXPECT_TRUE(mark.waitFor(QStringLiteral("login: token non più valido (401), uscita locale")));
    ASSERT_TRUE(waitLong([&] {
        return relaunch.since().contains(QStringLiteral("avvio: sequenza di lancio completata"));
    })) << relaunch.since().toStdString();

    // Signed out: the shortcut over the same window is refused and the sign-in card comes up beside the
    // bar (its button opens the sign-in page).
    ASSERT_TRUE(waitUntilActive(session, *front, receiver->pid()));
    const LogMark refused;
    holdShortcut(session, refused, false);
    EXPECT_TRUE(waitLong([&] {
        return refused.since().contains(QStringLiteral("dettatura non avviata (login richiesto)"));
    })) << refused.since().toStdString();
    EXPECT_TRUE(waitLong([&] {
        const QString since = refused.since();
        return since.contains(QStringLiteral("home: riquadro \"")) && since.contains(QStringLiteral("\" a schermo"));
    })) << "the refused dictation did not show the sign-in card\n"
        << refused.since().toStdString();
    pump(1000);
    EXPECT_EQ(readText(received), typed) << "nothing is typed for a signed-out user";
}

// Where no handler of the return link can be registered (here the user's applications folder cannot be made: a
// file stands in its place), the sign-in page hands the token back to the waiting program over loopback: a browser
// that signs in and sends the page's last form, and never calls the desktop's opener, completes the sign-in.
TEST(AccountProgram, WithoutALinkHandlerTheSignInPageHandsTheTokenBackOverLoopback)
{
    const LogMark mark;
    for (const char* program : { "Xvfb", "openbox", "curl", "xdg-mime" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    XvfbSession session;
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    HttpRequest signup;
    signup.method = "POST";
    signup.url = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/auth/signup"));
    signup.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
    signup.body
        = QJsonDocument(QJsonObject { { QStringLiteral("email"), email }, { QStringLiteral("password"), password } })
              .toJson(QJsonDocument::Compact);
    ASSERT_EQ(HttpClient::perform(signup).response.status, 201);
    QString failure;
    ASSERT_TRUE(becomeReturningUser(&failure)) << failure.toStdString();
    // Signed out, as a new user: no account and no token an earlier case left.
    UserDefaults::standard().remove(QStringLiteral("authEmail"));
    UserDefaults::standard().remove(QStringLiteral("authUserId"));
    const OwnerOnlyFileSecretStore secrets(applicationSupportDirectory() + QStringLiteral("/secrets"));
    QFile::remove(secrets.filePath(AuthTokenStore::service, AuthTokenStore::account));

    const QString applications
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    QDir(applications).removeRecursively();
    QFile::remove(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list"));
    {
        QFile blocker(applications);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const struct Unblock {
        QString path;
        ~Unblock() { QFile::remove(path); }
    } unblock { applications };

    const QString browser = writeBrowser(QStringLiteral("loopback-browser"), Browser::postingTheLastForm);
    QFile::remove(browser + QStringLiteral(".returned"));
    QProcessEnvironment env = programEnvironment(session.displayName(), &backend);
    env.insert(QStringLiteral("BROWSER"), browser);
    env.insert(QStringLiteral("QV_TEST_EMAIL"), email);
    env.insert(QStringLiteral("QV_TEST_PASSWORD"), password);
    RunningProgram program(env);
    ASSERT_TRUE(program.process.waitForStarted(30000));
    EXPECT_TRUE(mark.waitFor(QStringLiteral("collegamenti quenvale: registrazione del gestore fallita")))
        << mark.since().toStdString();
    ASSERT_TRUE(waitLong([] { return UserDefaults::standard().stringValue(QStringLiteral("authUserId")).has_value(); }))
        << mark.since().toStdString();
    EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("authEmail")), email);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("login: link di ritorno ricevuto su loopback")))
        << mark.since().toStdString();
    // The desktop names no handler: the link could not have come through it.
    QProcess query;
    query.setProcessEnvironment(env);
    query.start(QStringLiteral("xdg-mime"),
        { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/quenvale") });
    ASSERT_TRUE(query.waitForFinished(30000));
    EXPECT_EQ(query.readAllStandardOutput().trimmed(), QByteArray());
    // The browser's tab says the sign-in is done.
    EXPECT_TRUE(waitLong([&] {
        return readText(browser + QStringLiteral(".returned")).contains(QStringLiteral("Quenvale.</h1>"));
    })) << readText(browser + QStringLiteral(".returned")).toStdString();
    program.stop();
}

} // namespace
