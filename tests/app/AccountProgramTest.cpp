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
#include "support/SignInBrowser.h"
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
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QUrl>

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
    // Signs in on the page's form and sends its last form: the code and the state to the program's address.
    postingTheLastForm,
};

// A browser for the program, as a shell script: each opened address goes to "<script>.opened". With
// QV_TEST_BROWSER_GO set it waits for that file before it signs in (the test lets something happen first).
QString writeBrowser(const QString& name, Browser kind)
{
    const QString path = testHome() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray script = "#!/bin/sh\necho \"$1\" >> \"$0.opened\"\n";
    const QByteArray signIn
        = "if [ -n \"$QV_TEST_BROWSER_GO\" ]; then\n"
          "  i=0; while [ ! -e \"$QV_TEST_BROWSER_GO\" ]; do sleep 0.1; i=$((i+1)); [ $i -lt 1800 ] || exit 1; done\n"
          "fi\n"
          "open_page \"$1\" || exit 1\n"
          "sign_in \"$QV_TEST_EMAIL\" \"$QV_TEST_PASSWORD\"\n";
    if (kind != Browser::recording)
        script += browserSignInFunctions + signIn;
    if (kind == Browser::returningTheLink)
        script += "link=$(echo \"$reply\" | grep -o 'href=\"quenvale://auth#[^\"]*\"' | head -n 1 "
                  "| sed 's/^href=\"//; s/\"$//; s/&amp;/\\&/g')\n"
                  "[ -n \"$link\" ] || exit 1\n"
                  "exec xdg-open \"$link\"\n";
    if (kind == Browser::postingTheLastForm)
        script
            += "action=$(echo \"$reply\" | grep -o 'id=\"return-form\" method=\"post\" action=\"[^\"]*\"' | head -n 1 "
               "| sed 's/^.*action=\"//; s/\"$//; s/&amp;/\\&/g')\n"
               "code=$(returned code)\n"
               "[ -n \"$action\" ] && [ -n \"$code\" ] || exit 1\n"
               "exec curl -sf --data-urlencode \"code=$code\" --data-urlencode \"state=$(returned state)\" "
               "-o \"$0.returned\" \"$action\"\n";
    file.write(script);
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Past onboarding with a speech model, and signed out as a new user: no account and no token an earlier case left.
bool becomeSignedOutReturningUser(QString* failure)
{
    if (!becomeReturningUser(failure))
        return false;
    removeSetting(UserDefaults::standard(), SettingsKeys::authEmail);
    removeSetting(UserDefaults::standard(), SettingsKeys::authUserId);
    const OwnerOnlyFileSecretStore secrets(applicationSupportDirectory() + QStringLiteral("/secrets"));
    QFile::remove(secrets.filePath(AuthTokenStore::service, AuthTokenStore::account));
    return true;
}

// While it lives no handler of the return link can be registered: the user's applications folder cannot be made (a
// file stands in its place).
struct LinkHandlerBlocked {
    const QString applications
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    bool blocked = false;
    LinkHandlerBlocked()
    {
        QDir(applications).removeRecursively();
        QFile::remove(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list"));
        QFile blocker(applications);
        blocked = blocker.open(QIODevice::WriteOnly);
    }
    ~LinkHandlerBlocked() { QFile::remove(applications); }
    Q_DISABLE_COPY_MOVE(LinkHandlerBlocked)
};

// The program with a browser that signs in with the test's account.
QProcessEnvironment browserSignInEnvironment(
    const QString& display, const BackendProcess& backend, const QString& browser)
{
    QProcessEnvironment env = programEnvironment(display, &backend);
    env.insert(QStringLiteral("BROWSER"), browser);
    env.insert(QStringLiteral("QV_TEST_EMAIL"), email);
    env.insert(QStringLiteral("QV_TEST_PASSWORD"), password);
    return env;
}

// The program with the private sound server's microphone, the stand-in speech server (found on PATH)
// and the browser above.
QProcessEnvironment accountProgramEnvironment(
    const QString& display, const BackendProcess& backend, const QString& browser, const PulseServer& pulse)
{
    QProcessEnvironment env = browserSignInEnvironment(display, backend, browser);
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.address());
    env.insert(QStringLiteral("PATH"),
        qEnvironmentVariable("QV_STANDIN_BIN") + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(
        QStringLiteral("STANDIN_WHISPER_REPLY"), QStringLiteral("{\"text\":\" ") + spoken + QStringLiteral("\"}"));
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

// What the program tells the user when it refuses a return it did not start (in whichever language it speaks).
bool toldARefusedReturn(const LogMark& mark)
{
    return mark.waitFor(QStringLiteral("Quenvale ha rifiutato un ritorno di accesso"))
        || mark.since().contains(QStringLiteral("Quenvale refused a sign-in return"));
}

bool signedInAs(const QString& address)
{
    return UserDefaults::standard().stringValue(QStringLiteral("authEmail")) == address
        && UserDefaults::standard().stringValue(QStringLiteral("authUserId")).has_value();
}

// A browser sign-in through the real program: the display and the backend with the user's account, the user past
// onboarding and signed out.
class BrowserSignInProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : { "Xvfb", "openbox", "curl", "xdg-mime", "xdg-open", "setpriv" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program)))
                << program << " is needed (scripts/setup installs it)";
        ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        ASSERT_FALSE(backend.signUp(email, password).isEmpty());
        QString failure;
        ASSERT_TRUE(becomeSignedOutReturningUser(&failure)) << failure.toStdString();
    }

    // A browser of that kind that waits for its go file (none yet) before it signs in, and the program's environment
    // with it.
    QProcessEnvironment waitingBrowser(const QString& name, Browser kind)
    {
        browser = writeBrowser(name, kind);
        go = browser + QStringLiteral(".go");
        for (const char* suffix : { ".go", ".returned", ".opened" })
            QFile::remove(browser + QLatin1String(suffix));
        QProcessEnvironment env = browserSignInEnvironment(session.displayName(), backend, browser);
        env.insert(QStringLiteral("QV_TEST_BROWSER_GO"), go);
        return env;
    }
    // The address the browser was handed, once it has it in its command line.
    QString openedAddress() const
    {
        EXPECT_TRUE(waitLong([&] { return !readText(browser + QStringLiteral(".opened")).isEmpty(); }))
            << mark.since().toStdString();
        return readText(browser + QStringLiteral(".opened")).trimmed();
    }
    // Lets the browser sign in; true once the program is in the user's account.
    bool userSignsIn() const
    {
        QFile(go).open(QIODevice::WriteOnly);
        return waitLong([] { return signedInAs(email); });
    }

    // Only the lines this case's programs wrote: an earlier case may have run the program in the same home.
    const LogMark mark;
    XvfbSession session;
    BackendProcess backend;
    QString browser;
    QString go;
};

// Where no handler of the return link can be registered (here the user's applications folder cannot be made: a
// file stands in its place), the sign-in page hands the code back to the waiting program over loopback: a browser
// that signs in and sends the page's last form, and never calls the desktop's opener, completes the sign-in.
TEST_F(BrowserSignInProgram, WithoutALinkHandlerTheSignInPageHandsTheCodeBackOverLoopback)
{
    const LinkHandlerBlocked unblock;
    ASSERT_TRUE(unblock.blocked);

    browser = writeBrowser(QStringLiteral("loopback-browser"), Browser::postingTheLastForm);
    QFile::remove(browser + QStringLiteral(".returned"));
    QProcessEnvironment env = browserSignInEnvironment(session.displayName(), backend, browser);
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
        return readText(browser + QStringLiteral(".returned")).contains(QStringLiteral("Quenvale.</p>"));
    })) << readText(browser + QStringLiteral(".returned")).toStdString();
    program.stop();
}

// Another user of the computer, as a shell script run as nobody. It signs in to its own account (its code, bound to a
// state and challenge of its own, and its API token go to the report); with QV_ATTACK_SCAN set it then reads every
// process's command line (only those of this test, which name QV_ATTACK_NEAR, so that other tests' servers on the
// machine are left alone; encoded addresses decoded) and, at each loopback address it finds, opens it (signing in there
// with its own account and handing the result back to the program when it gets a sign-in page) and posts its token and
// its code to the address's return path. Each answer's status goes to the report.
QString writeOtherUser(const QString& folder)
{
    const QString path = folder + QStringLiteral("/other-user.sh");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\nreport=\"$QV_ATTACK_REPORT\"\n: > \"$report\"\n" + browserSignInFunctions
        + "post() { curl -s -o /dev/null -w '%{http_code}' \"$@\"; }\n"
          "open_page \"$QV_ATTACK_BACKEND/login?lang=en&state=$QV_ATTACK_STATE&code_challenge=$QV_ATTACK_CHALLENGE"
          "&code_challenge_method=S256\" || exit 1\n"
          "sign_in \"$QV_ATTACK_EMAIL\" \"$QV_ATTACK_PASSWORD\"\n"
          "code=$(returned code)\n"
          "echo \"own-code $code\" >> \"$report\"\n"
          "token=$(curl -s -H 'Content-Type: application/json' "
          "-d \"{\\\"email\\\":\\\"$QV_ATTACK_EMAIL\\\",\\\"password\\\":\\\"$QV_ATTACK_PASSWORD\\\"}\" "
          "\"$QV_ATTACK_BACKEND/api/auth/login\" | grep -o '\"token\":\"[^\"]*\"' | cut -d '\"' -f 4)\n"
          "echo \"own-token $token\" >> \"$report\"\n"
          "[ -n \"$QV_ATTACK_SCAN\" ] || exit 0\n"
          "for line in /proc/[0-9]*/cmdline; do tr '\\000' ' ' < \"$line\" 2>/dev/null; echo; done "
          "| grep -F \"$QV_ATTACK_NEAR\" | sed 's/%3A/:/gI; s#%2F#/#gI' > \"$report.lines\"\n"
          "for address in $(grep -o 'http://127\\.0\\.0\\.1:[0-9]*[^ &]*' \"$report.lines\" | sort -u); do\n"
          "  base=$(echo \"$address\" | sed 's#^\\(http://[^/]*\\).*#\\1#')\n"
          "  [ \"$base\" = \"$QV_ATTACK_BACKEND\" ] && continue\n"
          "  echo \"found $address\" >> \"$report\"\n"
          "  if open_page \"$address\"; then\n"
          "    sign_in \"$QV_ATTACK_EMAIL\" \"$QV_ATTACK_PASSWORD\"\n"
          "    echo \"hijack $(post --data-urlencode \"code=$(returned code)\" --data-urlencode \"state=$(returned "
          "state)\" "
          "\"$base/auth\")\" >> \"$report\"\n"
          "  fi\n"
          "  echo \"start $status\" >> \"$report\"\n"
          "  echo \"token $(post --data-urlencode \"token=$token\" --data-urlencode \"email=$QV_ATTACK_EMAIL\" "
          "\"$base/auth\")\" >> \"$report\"\n"
          "  echo \"code $(post --data-urlencode \"code=$code\" --data-urlencode \"state=$QV_ATTACK_STATE\" "
          "\"$base/auth\")\" >> \"$report\"\n"
          "done\n"
          "echo done >> \"$report\"\n");
    file.close();
    QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    return path;
}

// The other user: nobody, in a folder of its own that everyone may use, with an account of its own on the backend.
struct OtherUser {
    QTemporaryDir folder { QStringLiteral("/tmp/qv-other-user-XXXXXX") };
    const QString email = QStringLiteral("mallory@example.com");
    const QString password = QStringLiteral("la password di mallory");
    const QString state = QStringLiteral("stato-di-mallory-0123456789abcdef");
    const QString verifier = QStringLiteral("verificatore-di-mallory-0123456789abcdef0123456789");
    QString report() const { return folder.path() + QStringLiteral("/report"); }

    // Runs the script as nobody until it ends; its report's lines.
    QStringList run(const BackendProcess& backend, bool scan)
    {
        QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x7777));
        const QString script = writeOtherUser(folder.path());
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString challenge
            = QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        QStringList command { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups"), QStringLiteral("env"), QStringLiteral("-i"),
            QStringLiteral("PATH=") + qEnvironmentVariable("PATH"), QStringLiteral("QV_ATTACK_REPORT=") + report(),
            QStringLiteral("QV_ATTACK_BACKEND=") + backend.baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("QV_ATTACK_EMAIL=") + email, QStringLiteral("QV_ATTACK_PASSWORD=") + password,
            QStringLiteral("QV_ATTACK_STATE=") + state, QStringLiteral("QV_ATTACK_CHALLENGE=") + challenge };
        if (scan)
            command << QStringLiteral("QV_ATTACK_SCAN=1") << QStringLiteral("QV_ATTACK_NEAR=") + testHome();
        command << QStringLiteral("/bin/sh") << script;
        process.start(QStringLiteral("setpriv"), command);
        EXPECT_TRUE(process.waitForFinished(int(peerDeadline.count())));
        EXPECT_EQ(process.exitCode(), 0);
        return readText(report()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QString valueOf(const QStringList& lines, const QString& key)
    {
        for (const QString& line : lines)
            if (line.startsWith(key + QLatin1Char(' ')))
                return line.mid(key.size() + 1);
        return {};
    }
};

// Another user of the computer reads every command line while the program waits for its sign-in, and at the loopback
// address it finds tries to sign the program in to its own account: the address opens no sign-in page for it, the
// token and the code it posts are refused there and never reach the program (which would otherwise tell its user of
// a failed sign-in at another's will), the program stays signed out; then the user's own sign-in completes.
TEST_F(BrowserSignInProgram, AnotherUsersProcessCannotSignTheProgramInToItsAccount)
{
    OtherUser other;
    ASSERT_TRUE(other.folder.isValid());
    ASSERT_FALSE(backend.signUp(other.email, other.password).isEmpty());
    const LinkHandlerBlocked unblock;
    ASSERT_TRUE(unblock.blocked);
    RunningProgram program(waitingBrowser(QStringLiteral("waiting-loopback-browser"), Browser::postingTheLastForm));
    ASSERT_TRUE(program.process.waitForStarted(30000));
    // The browser has the sign-in's address in its command line and waits.
    const QString opened = openedAddress();
    EXPECT_TRUE(opened.startsWith(QStringLiteral("http://127.0.0.1:"))) << opened.toStdString();

    const QStringList report = other.run(backend, true);
    const std::string shown = report.join(u'\n').toStdString();
    ASSERT_FALSE(OtherUser::valueOf(report, QStringLiteral("own-code")).isEmpty()) << shown;
    ASSERT_FALSE(OtherUser::valueOf(report, QStringLiteral("own-token")).isEmpty()) << shown;
    ASSERT_TRUE(report.contains(QStringLiteral("found ") + opened)) << shown;
    ASSERT_TRUE(report.contains(QStringLiteral("done"))) << shown;
    EXPECT_FALSE(report.join(u'\n').contains(QStringLiteral("hijack"))) << "the other user got the sign-in page\n"
                                                                        << shown;
    for (const char* answer : { "start 403", "token 403", "code 403" })
        EXPECT_TRUE(report.contains(QString::fromLatin1(answer))) << answer << "\n" << shown;
    EXPECT_FALSE(UserDefaults::standard().stringValue(QStringLiteral("authEmail")).has_value())
        << "the program holds another account: "
        << UserDefaults::standard().stringValue(QStringLiteral("authEmail"))->toStdString();

    // The user's own sign-in goes on and completes; nothing the other user posted reached the program.
    ASSERT_TRUE(userSignsIn()) << mark.since().toStdString();
    EXPECT_FALSE(mark.since().contains(QStringLiteral("Quenvale ha rifiutato un ritorno di accesso"))
        || mark.since().contains(QStringLiteral("Quenvale refused a sign-in return")))
        << mark.since().toStdString();
    EXPECT_TRUE(readText(browser + QStringLiteral(".returned")).contains(QStringLiteral("Quenvale.</p>")));
    program.stop();
    EXPECT_TRUE(signedInAs(email));
}

// While the program waits for its sign-in, a page (or another program) opens quenvale: links with another account's
// code and token: the program takes neither, stays signed out and tells the user; the user's own return link then
// signs in.
TEST_F(BrowserSignInProgram, ALinkWithAForeignCodeOrTokenDuringASignInIsRefused)
{
    OtherUser other;
    ASSERT_TRUE(other.folder.isValid());
    ASSERT_FALSE(backend.signUp(other.email, other.password).isEmpty());
    const QStringList report = other.run(backend, false);
    const QString foreignCode = OtherUser::valueOf(report, QStringLiteral("own-code"));
    const QString foreignToken = OtherUser::valueOf(report, QStringLiteral("own-token"));
    ASSERT_FALSE(foreignCode.isEmpty()) << report.join(u'\n').toStdString();
    ASSERT_FALSE(foreignToken.isEmpty()) << report.join(u'\n').toStdString();
    const QProcessEnvironment env = waitingBrowser(QStringLiteral("waiting-link-browser"), Browser::returningTheLink);
    RunningProgram program(env);
    ASSERT_TRUE(program.process.waitForStarted(30000));
    ASSERT_FALSE(openedAddress().isEmpty());

    const QString encodedEmail = QString::fromLatin1(QUrl::toPercentEncoding(other.email));
    for (const QString& link : { QStringLiteral("quenvale://auth#code=%1&state=%2").arg(foreignCode, other.state),
             QStringLiteral("quenvale://auth#token=%1&email=%2").arg(foreignToken, encodedEmail) }) {
        SCOPED_TRACE(link.toStdString());
        const LogMark told;
        QProcess opener;
        opener.setProcessEnvironment(env);
        opener.start(QStringLiteral("xdg-open"), { link });
        ASSERT_TRUE(opener.waitForFinished(30000));
        EXPECT_TRUE(toldARefusedReturn(told)) << told.since().toStdString();
        EXPECT_FALSE(UserDefaults::standard().stringValue(QStringLiteral("authEmail")).has_value());
    }

    ASSERT_TRUE(userSignsIn()) << mark.since().toStdString();
    program.stop();
    EXPECT_TRUE(signedInAs(email));
}

} // namespace
