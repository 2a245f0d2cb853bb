#include "account/LoopbackSignInReturn.h"

#include "account/PendingSignIn.h"
#include "core/Localization.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <unistd.h>

namespace {
// A request larger than this is no sign-in's.
constexpr qsizetype largestRequest = 16 * 1024;
// A connection that has not sent its whole request by then is closed.
constexpr int requestDeadlineMs = 10000;
// Used both to build the addresses given out and to route requests in answer(), so the two cannot
// drift apart.
const QString startPath = QStringLiteral("/sign-in");
const QString returnPath = QStringLiteral("/auth");

// Covers the statuses answer() sets; the default serves 404, the status an Answer starts with. A
// new status needs its own case here, or it would go out as "Not Found".
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 413:
        return "Payload Too Large";
    default:
        return "Not Found";
    }
}

// Title and text are escaped here, so callers pass plain text and never markup.
QByteArray pageWith(const QString& title, const QString& text)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quenvale</title></head>\n"
                          "<body>\n<h1>%1</h1>\n<p>%2</p>\n</body></html>\n")
        .arg(title.toHtmlEscaped(), text.toHtmlEscaped())
        .toUtf8();
}

QString failedTitle()
{
    return translate(QStringLiteral("Accesso non riuscito"), QStringLiteral("Sign-in failed"));
}

QString startAgain()
{
    return translate(QStringLiteral("Per accedere, avvia di nuovo l'accesso da Quenvale."),
        QStringLiteral("To sign in, start the sign-in again from Quenvale."));
}

// Whole once the headers have ended and the body has the length they announce; none while more is due.
std::optional<bool> isWhole(const QByteArray& request, qsizetype* bodyStart, qsizetype* bodyLength)
{
    // Three outcomes: none means keep reading, false means refuse, true means whole. If the blank
    // line starts at offset 100 and Content-Length is 50, the body starts at 104 and the request
    // is whole at 154 bytes.
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return request.size() > largestRequest ? std::optional<bool>(false) : std::nullopt;
    // A request without Content-Length has no body, so a GET is whole at its blank line.
    qsizetype length = 0;
    for (const QByteArray& line : request.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            if (!ok || length < 0)
                return false;
        }
    }
    if (end + 4 + length > largestRequest)
        return false;
    *bodyStart = end + 4;
    *bodyLength = length;
    // Bytes beyond the announced length do not matter here; answer() cuts the body to bodyLength.
    if (request.size() < end + 4 + length)
        return std::nullopt;
    return true;
}

// The "address:port" column of the kernel's socket table: the port, and whether the address is 127.0.0.1 (also as
// an IPv4-mapped IPv6 address).
bool isLoopbackEndpoint(const QByteArray& column, quint16 port)
{
    const qsizetype colon = column.lastIndexOf(':');
    bool ok = false;
    return colon > 0 && column.mid(colon + 1).toUShort(&ok, 16) == port && ok
        && column.left(colon).endsWith("0100007F");
}

// A form-encoded body: name=value pairs, "+" for spaces.
QUrlQuery formOf(const QByteArray& body)
{
    // Plus signs become spaces while the text is still percent-encoded, so a "%2B" in a value
    // still decodes to a real plus.
    QString text = QString::fromUtf8(body);
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrlQuery(text);
}
} // namespace

LoopbackSignInReturn::LoopbackSignInReturn(PendingSignIn& pending)
    : m_pending(pending)
{
}

LoopbackSignInReturn::~LoopbackSignInReturn() = default;

void LoopbackSignInReturn::enable(Deliver deliver)
{
    m_deliver = std::move(deliver);
}

bool LoopbackSignInReturn::isEnabled() const
{
    return bool(m_deliver);
}

bool LoopbackSignInReturn::listen()
{
    // m_server is set only once listening has succeeded, so a failed attempt is tried afresh at
    // the next call.
    if (m_server)
        return true;
    auto* server = new QTcpServer(this);
    // Port 0 lets the system pick a free port; addressWithPath() reads the chosen one back.
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        qv::log(QStringLiteral("login: loopback per l'accesso non disponibile: ") + server->errorString());
        delete server;
        return false;
    }
    // One signal may stand for several waiting connections, hence the loop.
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket* socket = server->nextPendingConnection())
            serve(socket);
    });
    m_server = server;
    return true;
}

// Needs a running listener: both callers return early when listen() fails.
QUrl LoopbackSignInReturn::addressWithPath(const QString& path) const
{
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(QStringLiteral("127.0.0.1"));
    address.setPort(m_server->serverPort());
    address.setPath(path);
    return address;
}

std::optional<QUrl> LoopbackSignInReturn::startAddress(const QUrl& page)
{
    if (!listen())
        return std::nullopt;
    // The page stays here and is not part of the returned address; answer() gives it out later as
    // the redirect's target.
    m_page = page;
    return addressWithPath(startPath);
}

std::optional<QUrl> LoopbackSignInReturn::returnAddress()
{
    if (!m_deliver || !listen())
        return std::nullopt;
    return addressWithPath(returnPath);
}

std::optional<QString> LoopbackSignInReturn::linkFromForm(const QByteArray& body)
{
    // Each value is decoded and then encoded again, so a separator inside it cannot add a field to
    // the link: a code "a&b" goes in as "a%26b".
    const QUrlQuery form = formOf(body);
    const auto field = [&form](const char* name) {
        return QString::fromLatin1(
            QUrl::toPercentEncoding(form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded)));
    };
    // Both values go through one arg() call. With chained calls, the "%2F" of an encoded slash
    // would be taken for the place marker %2.
    if (!field("code").isEmpty())
        return QStringLiteral("quenvale://auth#code=%1&state=%2").arg(field("code"), field("state"));
    if (!field("token").isEmpty())
        return QStringLiteral("quenvale://auth#token=%1&email=%2").arg(field("token"), field("email"));
    return std::nullopt;
}

LoopbackSignInReturn::Answer LoopbackSignInReturn::answer(const QByteArray& request, bool fromThisUser) const
{
    Answer answer;
    // Every route is this user's alone: another user of the computer can neither start the sign-in nor post a
    // return to it (not even one that would only fail, which would show "Sign-in failed" in the program).
    if (!fromThisUser) {
        answer.status = 403;
        answer.page = pageWith(failedTitle(),
            translate(QStringLiteral("Questa pagina appartiene all'accesso di un altro utente di questo computer."),
                QStringLiteral("This page belongs to another user's sign-in on this computer."))
                + QLatin1Char(' ') + startAgain());
        return answer;
    }
    // serve() calls only with a verdict of true or false; none, possible for a direct caller, is
    // refused like false.
    qsizetype bodyStart = 0;
    qsizetype bodyLength = 0;
    const std::optional<bool> whole = isWhole(request, &bodyStart, &bodyLength);
    if (!whole || !*whole) {
        answer.status = 413;
        answer.page = pageWith(failedTitle(), startAgain());
        return answer;
    }
    // A request line without exactly three parts gets an empty path, which matches no route and
    // ends as 404.
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray method = requestLine.value(0);
    // The path as its dot-segments resolve (/x/../auth is /auth), so what is checked is what is meant.
    const QString path = requestLine.size() == 3
        ? QUrl(QString::fromLatin1(requestLine[1])).adjusted(QUrl::NormalizePathSegments).path()
        : QString();
    // m_page outlives its sign-in, so isPending() decides whether it may still be given out.
    // Without a pending sign-in the status stays 404.
    if (method == "GET" && path == startPath) {
        if (m_page && m_pending.isPending()) {
            answer.status = 303;
            answer.location = m_page;
        } else {
            answer.page = pageWith(failedTitle(),
                translate(QStringLiteral("Nessun accesso è in corso."), QStringLiteral("No sign-in is under way."))
                    + QLatin1Char(' ') + startAgain());
        }
        return answer;
    }
    if (!m_deliver || method != "POST" || path != returnPath) {
        answer.page = pageWith(failedTitle(), startAgain());
        return answer;
    }
    const QByteArray body = request.mid(bodyStart, bodyLength);
    answer.link = linkFromForm(body);
    // Only a code of the sign-in under way goes on to be traded; anything else is refused here and by the
    // link's handler, which tells the user in the program too.
    const QUrlQuery form = formOf(body);
    // verifierFor() rather than claim(): the check leaves the sign-in unclaimed, so the link's
    // handler can still claim it.
    const bool ours = !form.queryItemValue(QStringLiteral("code")).isEmpty()
        && m_pending.verifierFor(form.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    answer.status = ours ? 200 : 400;
    answer.page = ours
        ? pageWith(translate(QStringLiteral("Accesso in corso"), QStringLiteral("Signing in")),
            translate(QStringLiteral("Quenvale completa l'accesso. Puoi chiudere questa pagina e tornare a Quenvale."),
                QStringLiteral("Quenvale is finishing your sign-in. You can close this page and go back to Quenvale.")))
        : pageWith(failedTitle(),
            translate(QStringLiteral("Questo ritorno non appartiene all'accesso avviato da Quenvale su questo "
                                     "computer, o è già stato usato: l'account non è cambiato."),
                QStringLiteral("This return does not belong to the sign-in Quenvale started on this computer, or it "
                               "was already used: your account did not change."))
                + QLatin1Char(' ') + startAgain());
    return answer;
}

bool LoopbackSignInReturn::peerIsThisUser(quint16 listenerPort, quint16 peerPort)
{
    // With the listener on 40000 and the peer on 50000, the wanted row has local port C350 and
    // remote port 9C40. The listener's own end of the connection is listed the other way round and
    // must not match, as its owner is always this program.
    const uint me = ::geteuid();
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        const std::unique_ptr<QFile> file = openFileForReading(QString::fromLatin1(table));
        if (!file)
            continue;
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
        for (const QByteArray& line : file->readAll().split('\n')) {
            // The kernel pads its columns, so runs of spaces are folded before splitting; the uid
            // is then at index 7.
            const QList<QByteArray> columns = line.simplified().split(' ');
            if (columns.size() < 8 || !isLoopbackEndpoint(columns[1], peerPort)
                || !isLoopbackEndpoint(columns[2], listenerPort))
                continue;
            bool ok = false;
            return columns[7].toUInt(&ok) == me && ok;
        }
    }
    return false;
}

void LoopbackSignInReturn::serve(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The pointer serves only as a key here, since the socket is already being destroyed.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_requests.remove(socket); });
    // The time counts from the accepted connection, not from the last byte, so slow sending does
    // not extend it. With the socket as context, the timer's call is dropped once the socket is
    // gone.
    QTimer::singleShot(requestDeadlineMs, socket, [socket] { socket->abort(); });
    // Asked while the peer's socket is surely open: it waits for this answer.
    const bool fromThisUser = peerIsThisUser(m_server->serverPort(), socket->peerPort());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, fromThisUser] {
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        qsizetype bodyStart = 0;
        qsizetype bodyLength = 0;
        // Tests only whether there is a verdict: a refused request goes on too, and gets its 413
        // from answer().
        if (!isWhole(request, &bodyStart, &bodyLength))
            return;
        const Answer reply = answer(request, fromThisUser);
        // The request reference is dead after this removal, so the answer has to be made first.
        m_requests.remove(socket);
        const QByteArray location
            = reply.location ? "Location: " + reply.location->toString(QUrl::FullyEncoded).toUtf8() + "\r\n" : "";
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status)
            + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer"
              "\r\nConnection: close\r\n"
            + location + "Content-Length: " + QByteArray::number(reply.page.size()) + "\r\n\r\n" + reply.page);
        // Closes only after the written reply has gone out, unlike abort().
        socket->disconnectFromHost();
        if (reply.status == 403)
            qv::log(QStringLiteral("login: pagina di avvio rifiutata a una connessione di un altro utente"));
        // A link can come with a 400 as well, and is still delivered so that its handler can
        // report the refusal.
        if (!reply.link)
            return;
        qv::log(QStringLiteral("login: link di ritorno ricevuto su loopback"));
        if (m_deliver)
            m_deliver(*reply.link);
    });
}
