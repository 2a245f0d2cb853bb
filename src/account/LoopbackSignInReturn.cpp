#include "account/LoopbackSignInReturn.h"

#include "core/Localization.h"
#include "platform/Log.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {
// A request larger than this is no sign-in's return.
constexpr qsizetype largestRequest = 16 * 1024;
// A connection that has not sent its whole request by then is closed.
constexpr int requestDeadlineMs = 10000;

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 413:
        return "Payload Too Large";
    default:
        return "Not Found";
    }
}

QByteArray pageWith(const QString& text)
{
    const QString escaped = text.toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quenvale</title></head>\n"
                          "<body>\n<h1>%1</h1>\n</body></html>\n")
        .arg(escaped)
        .toUtf8();
}

// Whole once the headers have ended and the body has the length they announce; none while more is due.
std::optional<bool> isWhole(const QByteArray& request, qsizetype* bodyStart, qsizetype* bodyLength)
{
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return request.size() > largestRequest ? std::optional<bool>(false) : std::nullopt;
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
    if (request.size() < end + 4 + length)
        return std::nullopt;
    return true;
}
} // namespace

LoopbackSignInReturn::LoopbackSignInReturn() = default;
LoopbackSignInReturn::~LoopbackSignInReturn() = default;

LoopbackSignInReturn& LoopbackSignInReturn::shared()
{
    // Never destroyed: its listener would otherwise outlive the application object at exit.
    static auto* instance = new LoopbackSignInReturn;
    return *instance;
}

void LoopbackSignInReturn::enable(Deliver deliver)
{
    m_deliver = std::move(deliver);
}

bool LoopbackSignInReturn::isEnabled() const
{
    return bool(m_deliver);
}

std::optional<QUrl> LoopbackSignInReturn::returnAddress()
{
    if (!m_deliver)
        return std::nullopt;
    if (!m_server) {
        auto* server = new QTcpServer(this);
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            qv::log(QStringLiteral("login: ritorno su loopback non disponibile: ") + server->errorString());
            delete server;
            return std::nullopt;
        }
        connect(server, &QTcpServer::newConnection, this, [this, server] {
            while (QTcpSocket* socket = server->nextPendingConnection())
                serve(socket);
        });
        m_server = server;
    }
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    m_secretPath = QStringLiteral("/auth/")
        + QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(QStringLiteral("127.0.0.1"));
    address.setPort(m_server->serverPort());
    address.setPath(m_secretPath);
    return address;
}

std::optional<QString> LoopbackSignInReturn::linkFromForm(const QByteArray& body)
{
    QString text = QString::fromUtf8(body);
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QUrlQuery form(text);
    const QString token = form.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (token.isEmpty())
        return std::nullopt;
    const QString email = form.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
    return QStringLiteral("quenvale://auth#token=%1&email=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(token)), QString::fromLatin1(QUrl::toPercentEncoding(email)));
}

LoopbackSignInReturn::Answer LoopbackSignInReturn::answer(const QByteArray& request, const QString& secretPath)
{
    Answer answer;
    qsizetype bodyStart = 0;
    qsizetype bodyLength = 0;
    const std::optional<bool> whole = isWhole(request, &bodyStart, &bodyLength);
    if (!whole || !*whole) {
        answer.status = 413;
        answer.page = pageWith(QStringLiteral("Quenvale"));
        return answer;
    }
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() == 3 ? QUrl(QString::fromLatin1(requestLine[1])).path() : QString();
    if (secretPath.isEmpty() || requestLine.value(0) != "POST" || path != secretPath) {
        answer.page = pageWith(QStringLiteral("Quenvale"));
        return answer;
    }
    answer.link = linkFromForm(request.mid(bodyStart, bodyLength));
    answer.status = answer.link ? 200 : 400;
    answer.page = pageWith(answer.link
            ? translate(QStringLiteral("Accesso riuscito. Puoi chiudere questa pagina e tornare a Quenvale."),
                  QStringLiteral("You're signed in. You can close this page and go back to Quenvale."))
            : QStringLiteral("Quenvale"));
    return answer;
}

void LoopbackSignInReturn::serve(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    QTimer::singleShot(requestDeadlineMs, socket, [socket] { socket->abort(); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        qsizetype bodyStart = 0;
        qsizetype bodyLength = 0;
        if (!isWhole(request, &bodyStart, &bodyLength))
            return;
        const Answer reply = answer(request, m_secretPath);
        m_pending.remove(socket);
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status)
            + "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close\r\n"
              "Content-Length: "
            + QByteArray::number(reply.page.size()) + "\r\n\r\n" + reply.page);
        socket->disconnectFromHost();
        if (!reply.link)
            return;
        // The secret served its one sign-in.
        m_secretPath.clear();
        qv::log(QStringLiteral("login: link di ritorno ricevuto su loopback"));
        if (m_deliver)
            m_deliver(*reply.link);
    });
}
