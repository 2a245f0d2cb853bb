/*
 * Runs the built backend as a child process and talks to it over HTTP. start asks for port 0 and
 * learns the real address from the program's output, so the credential calls need a successful
 * start first. stop ends the process and notes whether it ended cleanly; the destructor calls it
 * too. grantAdministrator goes another way: it runs the program a second time on the same
 * database.
 */
#include "support/BackendProcess.h"

#include "support/TestEnvironment.h"
#include "BuildPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <chrono>
#include <thread>

BackendProcess::BackendProcess(QString databasePath)
    : m_databasePath(std::move(databasePath))
{
    // Without a path the backend gets a new folder of its own, so two of them do not share a
    // database.
    if (m_databasePath.isEmpty()) {
        const QString folder = testHome() + QStringLiteral("/backend-") + QUuid::createUuid().toString(QUuid::Id128);
        m_databasePath = folder + QStringLiteral("/backend.sqlite");
    }
}

BackendProcess::~BackendProcess()
{
    stop();
}

QString BackendProcess::programPath()
{
    return QStringLiteral(QV_BACKEND_PATH);
}

bool BackendProcess::start()
{
    if (!QFileInfo(programPath()).isExecutable()) {
        m_error = QStringLiteral("quenvale-backend is not built at ") + programPath();
        return false;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    // A test that crashes cannot stop its backend: the backend ends with it instead of living on (holding the
    // test's inherited descriptors, a desktop lock among them).
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(programPath(),
        QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--database"), m_databasePath }
            + m_extraArguments);
    if (!m_process.waitForStarted(int(peerDeadline.count()))) {
        m_error = QStringLiteral("quenvale-backend did not start: ") + m_process.errorString();
        return false;
    }
    const QByteArray marker = "listening on ";
    QDeadlineTimer deadline(peerDeadline);
    while (!deadline.hasExpired()) {
        if (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            // In "now listening on U" the marker is found at 4 and is 13 characters long, so the
            // address U starts at 17.
            const qsizetype at = line.indexOf(marker);
            if (at >= 0) {
                m_baseUrl = QUrl(QString::fromUtf8(line.mid(at + marker.size())));
                return m_baseUrl.isValid();
            }
            // Lines already buffered are used up before waiting again, since waitForReadyRead
            // waits for new data.
            continue;
        }
        // Checked only when no whole line is left, so a readiness line printed just before the
        // exit is still read.
        if (m_process.state() == QProcess::NotRunning)
            break;
        // At least 1 ms, even if the deadline passes between the loop's check and this call.
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    m_error = QStringLiteral("quenvale-backend printed no readiness line: ")
        + QString::fromUtf8(m_process.readAllStandardError());
    stop();
    return false;
}

void BackendProcess::stop()
{
    // Makes a second call harmless, such as the destructor's after a test's own; m_endedCleanly
    // keeps its value.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Clean means ended within the deadline with exit code 0. A process that dies of the signal
    // counts as a crash exit.
    m_endedCleanly = m_process.waitForFinished(int(peerDeadline.count()))
        && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

HttpResult BackendProcess::postCredentials(const QString& route, const QString& email, const QString& password) const
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(m_baseUrl.toString() + route);
    request.timeout = peerDeadline;
    request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
    request.body
        = QJsonDocument(QJsonObject { { QStringLiteral("email"), email }, { QStringLiteral("password"), password } })
              .toJson(QJsonDocument::Compact);
    const QDeadlineTimer patience(peerDeadline);
    for (;;) {
        const HttpResult result = HttpClient::perform(request);
        const int status = result.response.status;
        // 503 and 429 ask the client to come back later, so they are retried; once patience has
        // run out, the last such answer is returned as it is.
        if ((status != 503 && status != 429) || patience.hasExpired())
            return result;
        // Read as whole seconds: "3" waits 3, while a missing or non-numeric header gives 0 and so
        // waits 1.
        const int wait = std::max(1, result.response.headers.value("retry-after").toInt());
        std::this_thread::sleep_for(std::chrono::seconds(wait));
    }
}

// No reply, a body that is not JSON and a missing token all end as an empty string, so empty means
// the sign-up failed.
QString BackendProcess::signUp(const QString& email, const QString& password) const
{
    return QJsonDocument::fromJson(postCredentials(QStringLiteral("/api/auth/signup"), email, password).response.body)
        .object()
        .value(QStringLiteral("token"))
        .toString();
}

bool BackendProcess::grantAdministrator(const QString& email) const
{
    QProcess grant;
    grant.start(
        programPath(), { QStringLiteral("--database"), m_databasePath, QStringLiteral("--grant-admin"), email });
    // Also false when the program could not be started.
    return grant.waitForFinished(int(peerDeadline.count())) && grant.exitStatus() == QProcess::NormalExit
        && grant.exitCode() == 0;
}
