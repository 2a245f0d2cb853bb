#include "BackendServer.h"

#include "BackendHttpServer.h"
#include "PasswordHash.h"
#include "RequestLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <httplib.h>

#include <sys/socket.h>

namespace {
constexpr time_t kSocketWaitSeconds = 5;
// cpp-httplib listens with room for five connections the server has not yet taken. Beyond those the
// kernel drops a connection's handshake, or its first request, and the client tries again a second,
// three, seven seconds later: on a loaded machine a burst of clients (a sign-in per user at once) then
// waits for nothing, and a request the client thought delivered can go unanswered. The kernel bounds
// this by its own ceiling (net.core.somaxconn).
constexpr int kAcceptQueue = SOMAXCONN;

// The bytes kept by writes without an account (feedback, shared words, assistants' registrations); a table
// not made yet holds none.
std::int64_t storedWithoutAccount(Database& database)
{
    std::lock_guard guard(database.lock());
    std::int64_t bytes = 0;
    for (const char* sum : { "SELECT total(length(CAST(text AS BLOB)) + length(CAST(email AS BLOB))"
                             " + length(CAST(app_version AS BLOB)) + length(CAST(system AS BLOB))) FROM feedback",
             "SELECT total(length(CAST(folded AS BLOB)) + length(CAST(word AS BLOB))) FROM improve_words",
             "SELECT total(length(CAST(name AS BLOB)) + length(CAST(redirect_uris AS BLOB))) FROM oauth_clients" }) {
        QSqlQuery query(database.connection());
        if (query.exec(QString::fromLatin1(sum)) && query.next())
            bytes += std::int64_t(query.value(0).toDouble());
    }
    return bytes;
}
} // namespace

BackendServer::BackendServer(const QString& databasePath)
    : m_database(databasePath)
    , m_accounts(m_database)
    , m_context { m_database, m_accounts }
    , m_audios(m_database)
    , m_live(m_accounts, m_audios)
    , m_server(std::make_unique<BackendHttpServer>())
{
    m_context.audios = &m_audios;
    // A client that stops sending or reading is dropped after these waits, and an idle kept-alive
    // connection is closed soon: each holds a worker while it is open.
    m_server->set_read_timeout(kSocketWaitSeconds, 0);
    m_server->set_write_timeout(kSocketWaitSeconds, 0);
    m_server->set_keep_alive_timeout(kSocketWaitSeconds);
    m_server->set_payload_max_length(RequestLimits::largestBody);
    // The last socket made is the one that was bound: the library tries an address's forms in turn.
    m_server->set_socket_options([this](int socket) {
        httplib::default_socket_options(socket);
        m_listening = socket;
    });
    m_server->setSignedInCheck([this](const std::string& token) {
        return m_accounts.accountForToken(QString::fromStdString(token)).has_value();
    });
    installRequestLimits(*m_server, m_context);
    addAccountRoutes(*m_server, m_context);
    addSignInPageRoutes(*m_server, m_context);
    addCloudEngineRoutes(*m_server, m_context);
    addSessionSyncRoutes(*m_server, m_context);
    addUsageRoutes(*m_server, m_context);
    addFeedbackRoutes(*m_server, m_context);
    addAssistantRoutes(*m_server, m_context);
    addAgentSummaryRoutes(*m_server, m_context);
    addConnectorRoutes(*m_server, m_context);
    addMcpRoutes(*m_server, m_context);
    addAudiosRoutes(*m_server, m_context, m_audios);
    addTeamRoutes(*m_server, m_context);
    addAdminRoutes(*m_server, m_context);
    addLifetimeStatsRoutes(*m_server, m_context);
    addImproveWordsRoutes(*m_server, m_context);
    addMcpOAuthRoutes(*m_server, m_context);
    m_server->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.status == 404 && response.body.empty())
            BackendHttp::replyError(response, 404, QStringLiteral("not_found"));
    });
}

void BackendServer::setRecognitionWait(std::chrono::seconds longest)
{
    m_context.recognitions.setLongestWait(longest);
}

void BackendServer::setConnectorPage(const QString& page)
{
    m_context.connectorPage = page;
}

void BackendServer::setTrustedProxy(const std::string& address)
{
    m_context.trustedProxy = address;
    m_server->setTrustedProxy(address);
}

void BackendServer::setPublicAddress(const QString& address)
{
    m_context.publicAddress = address;
}

void BackendServer::setAssistantModel(const QString& chatModel, int perMinute)
{
    m_context.chatModel = chatModel;
    m_context.assistantPerMinute = perMinute;
}

AccountStore::Grant BackendServer::grantAdministrator(const QString& email)
{
    return m_accounts.grantAdministrator(email);
}

BackendServer::~BackendServer()
{
    stop();
}

bool BackendServer::start(const QString& host, int port, QString* error, int livePort)
{
    if (!PasswordHash::initialize()) {
        *error = QStringLiteral("libsodium could not start");
        return false;
    }
    if (!m_database.open(error))
        return false;
    m_context.anonymousWrites.setStoredBytes(storedWithoutAccount(m_database));
    const QString audios = m_database.path() + QStringLiteral(".audios");
    if (QFileInfo::exists(audios))
        QFile::setPermissions(audios, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const std::string address = host.toStdString();
    if (port == 0) {
        m_port = m_server->bind_to_any_port(address);
    } else if (m_server->bind_to_port(address, port)) {
        m_port = port;
    }
    if (m_port <= 0) {
        *error = QStringLiteral("cannot listen on %1:%2").arg(host).arg(port);
        return false;
    }
    // Listening again on a listening socket only sets the room of its queue.
    if (::listen(m_listening, kAcceptQueue) != 0) {
        *error = QStringLiteral("cannot widen the connection queue on %1:%2").arg(host).arg(m_port);
        return false;
    }
    if (m_context.publicAddress.isEmpty())
        m_context.publicAddress = QStringLiteral("http://%1:%2").arg(host).arg(m_port);
    if (!m_live.start(host, livePort, error))
        return false;
    m_audios.onChange = [this](const QString& account, qint64 rev, qint64 epoch, const QString& device) {
        m_live.announce(account, rev, epoch, device);
    };
    return true;
}

void BackendServer::serve()
{
    m_server->serve();
}

void BackendServer::setSpeechServer(SpeechServer* speech)
{
    m_context.speech = speech;
}

void BackendServer::interrupt()
{
    m_server->stopAndCut();
}

void BackendServer::stop()
{
    m_server->stopListening();
    m_live.stop();
}
