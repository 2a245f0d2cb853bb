#include "SignInForms.h"

#include "McpAuthorization.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>

#include <httplib.h>

namespace {
// Made afresh at each start: a form from before a restart is simply sent again.
const QByteArray& formKey()
{
    static const QByteArray key = [] {
        QByteArray bytes(32, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        return bytes;
    }();
    return key;
}

QByteArray signature(qint64 expiry, const QStringList& fields)
{
    QByteArray message = QByteArray::number(expiry);
    // Each value with its length, so that no two lists of values sign alike.
    for (const QString& field : fields) {
        const QByteArray bytes = field.toUtf8();
        message += '\n' + QByteArray::number(bytes.size()) + ':' + bytes;
    }
    return QMessageAuthenticationCode::hash(message, formKey(), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
} // namespace

QString SignInForms::formToken(const QStringList& fields)
{
    const qint64 expiry = QDateTime::currentSecsSinceEpoch() + formLifetimeSeconds;
    return QString::number(expiry) + QLatin1Char('.') + QString::fromLatin1(signature(expiry, fields));
}

bool SignInForms::isFormToken(const QString& token, const QStringList& fields)
{
    const qsizetype dot = token.indexOf(QLatin1Char('.'));
    bool ok = false;
    const qint64 expiry = token.left(dot).toLongLong(&ok);
    if (dot <= 0 || !ok || expiry < QDateTime::currentSecsSinceEpoch())
        return false;
    const QByteArray expected = signature(expiry, fields);
    const QByteArray given = token.mid(dot + 1).toLatin1();
    // Compared in full whatever differs first: the time taken says nothing of the signature.
    if (given.size() != expected.size())
        return false;
    int difference = 0;
    for (qsizetype i = 0; i < given.size(); ++i)
        difference |= given[i] ^ expected[i];
    return difference == 0;
}

bool SignInForms::fromOwnPage(const httplib::Request& request, const BackendContext& context)
{
    if (!request.has_header("Origin"))
        return true;
    const QString origin = QString::fromStdString(request.get_header_value("Origin"));
    if (origin == McpAuthorization::origin(context))
        return true;
    // The browser names the host it sent the form to in Host; a page of this service has the same one.
    const QUrl url(origin, QUrl::StrictMode);
    const QString host = QString::fromStdString(request.get_header_value("Host"));
    return url.isValid() && (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"))
        && !url.host().isEmpty() && url.path().isEmpty() && url.userInfo().isEmpty()
        && url.authority(QUrl::FullyEncoded).compare(host, Qt::CaseInsensitive) == 0;
}

void SignInForms::replyPage(httplib::Response& response, int status, const QString& html)
{
    response.status = status;
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Content-Security-Policy", "frame-ancestors 'none'");
    response.set_header("Cache-Control", "no-store");
    // The page's address holds the sign-in's state: no request from it names the address.
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_content(html.toStdString(), "text/html; charset=utf-8");
}

QString SignInForms::tokenField(const QString& token)
{
    return QStringLiteral("<input type=\"hidden\" name=\"form_token\" value=\"%1\">\n").arg(token.toHtmlEscaped());
}
