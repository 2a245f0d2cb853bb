// The sign-in page of the web base (/login): a form to sign in or create an account that ends by
// opening the program's return link, quenvale://auth#token=...&email=..., as the browser's last step. A program
// that no desktop hands that link to names a loopback address of its own ("return"): the last step then posts
// the token and the e-mail there instead.
#include "AccountRules.h"
#include "BackendContext.h"
#include "PasswordHash.h"

#include <QUrl>

#include <optional>
#include <QUrlQuery>

#include <httplib.h>

namespace {
struct PageTexts {
    QString title, email, password, signIn, signUp, done, open;
};

PageTexts texts(const QString& lang)
{
    if (lang == QStringLiteral("it"))
        return { QStringLiteral("Accedi a Quenvale"), QStringLiteral("Email"), QStringLiteral("Password"),
            QStringLiteral("Accedi"), QStringLiteral("Crea account"), QStringLiteral("Accesso riuscito."),
            QStringLiteral("Torna a Quenvale") };
    return { QStringLiteral("Sign in to Quenvale"), QStringLiteral("Email"), QStringLiteral("Password"),
        QStringLiteral("Sign in"), QStringLiteral("Create account"), QStringLiteral("You are signed in."),
        QStringLiteral("Return to Quenvale") };
}

QString errorText(const QString& code, const QString& lang)
{
    const bool it = lang == QStringLiteral("it");
    if (code == QStringLiteral("weak_password"))
        return it ? QStringLiteral("La password deve avere almeno 8 caratteri.")
                  : QStringLiteral("Your password must be at least 8 characters long.");
    if (code == QStringLiteral("invalid_email"))
        return it ? QStringLiteral("Indirizzo email non valido.") : QStringLiteral("That email address isn't valid.");
    if (code == QStringLiteral("email_taken"))
        return it ? QStringLiteral("Esiste già un account con questa email.")
                  : QStringLiteral("An account with this email already exists.");
    if (code == QStringLiteral("invalid_credentials"))
        return it ? QStringLiteral("Email o password non corretti.") : QStringLiteral("Wrong email or password.");
    if (code == QStringLiteral("too_many_attempts"))
        return it ? QStringLiteral("Troppi tentativi: riprova tra poco.")
                  : QStringLiteral("Too many attempts. Try again in a moment.");
    if (code == QStringLiteral("busy"))
        return it ? QStringLiteral("Il servizio è occupato: riprova tra poco.")
                  : QStringLiteral("The service is busy. Try again in a moment.");
    return it ? QStringLiteral("Qualcosa non ha funzionato. Riprova.")
              : QStringLiteral("Something went wrong. Try again.");
}

QString page(const QString& title, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n<h1>%1</h1>\n%2</body></html>\n")
        .arg(title.toHtmlEscaped(), body);
}

// The program's loopback address a sign-in may be returned to: plain http on a loopback host, an explicit port,
// a path under /auth/. Anything else is no return address (a token never leaves for another host).
std::optional<QUrl> loopbackReturn(const QString& value)
{
    if (value.isEmpty())
        return std::nullopt;
    const QUrl url(value, QUrl::StrictMode);
    static const QStringList hosts = { QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("::1") };
    if (!url.isValid() || url.scheme() != QStringLiteral("http") || !hosts.contains(url.host()) || url.port() <= 0
        || !url.userInfo().isEmpty() || url.hasFragment() || url.hasQuery()
        || !url.path().startsWith(QStringLiteral("/auth/")))
        return std::nullopt;
    return url;
}

QString formPage(const QString& lang, const QString& email, const QString& error, const std::optional<QUrl>& back)
{
    const PageTexts t = texts(lang);
    QString body;
    if (!error.isEmpty())
        body += QStringLiteral("<p id=\"error\" role=\"alert\">%1</p>\n").arg(error.toHtmlEscaped());
    const QString returnField = back
        ? QStringLiteral("<input type=\"hidden\" name=\"return\" value=\"%1\">\n")
              .arg(back->toString(QUrl::FullyEncoded).toHtmlEscaped())
        : QString();
    body += QStringLiteral("<form method=\"post\" action=\"/login\">\n") + returnField
        + QStringLiteral("<input type=\"hidden\" name=\"lang\" value=\"%1\">\n"
                           "<label>%2 <input type=\"email\" name=\"email\" value=\"%3\" required></label>\n"
                           "<label>%4 <input type=\"password\" name=\"password\" required></label>\n"
                           "<button type=\"submit\" name=\"action\" value=\"login\">%5</button>\n"
                           "<button type=\"submit\" name=\"action\" value=\"signup\">%6</button>\n"
                           "</form>\n")
                .arg(lang.toHtmlEscaped(), t.email.toHtmlEscaped(), email.toHtmlEscaped(), t.password.toHtmlEscaped(),
                    t.signIn.toHtmlEscaped(), t.signUp.toHtmlEscaped());
    return page(t.title, body);
}

// The link the program parses: the token and the e-mail in the fragment, the e-mail percent-encoded.
QString returnLink(const QString& token, const QString& email)
{
    return QStringLiteral("quenvale://auth#token=%1&email=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(token)), QString::fromLatin1(QUrl::toPercentEncoding(email)));
}

QString returnPage(const QString& lang, const QString& link)
{
    const PageTexts t = texts(lang);
    const QString escaped = link.toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                          "<meta http-equiv=\"refresh\" content=\"0;url=%2\"></head>\n"
                          "<body>\n<h1>%1</h1>\n<p><a id=\"return-link\" href=\"%2\">%3</a></p>\n</body></html>\n")
        .arg(t.done.toHtmlEscaped(), escaped, t.open.toHtmlEscaped());
}

// The last step for a program that listens on loopback: a form that posts the token and the e-mail there, sent
// at once by the page's script, or by its button where scripts do not run.
QString loopbackReturnPage(const QString& lang, const QUrl& back, const QString& token, const QString& email)
{
    const PageTexts t = texts(lang);
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n<h1>%1</h1>\n"
                          "<form id=\"return-form\" method=\"post\" action=\"%2\">\n"
                          "<input type=\"hidden\" name=\"token\" value=\"%3\">\n"
                          "<input type=\"hidden\" name=\"email\" value=\"%4\">\n"
                          "<button type=\"submit\">%5</button>\n</form>\n"
                          "<script>document.getElementById(\"return-form\").submit();</script>\n</body></html>\n")
        .arg(t.done.toHtmlEscaped(), back.toString(QUrl::FullyEncoded).toHtmlEscaped(), token.toHtmlEscaped(),
            email.toHtmlEscaped(), t.open.toHtmlEscaped());
}

QString languageOf(const QString& value)
{
    return value == QStringLiteral("it") ? QStringLiteral("it") : QStringLiteral("en");
}

void replyHtml(httplib::Response& response, int status, const QString& html)
{
    response.status = status;
    response.set_content(html.toStdString(), "text/html; charset=utf-8");
}
} // namespace

void addSignInPageRoutes(httplib::Server& server, BackendContext& context)
{
    server.Get("/login", [](const httplib::Request& request, httplib::Response& response) {
        replyHtml(response, 200,
            formPage(languageOf(QString::fromStdString(request.get_param_value("lang"))), {}, {},
                loopbackReturn(QString::fromStdString(request.get_param_value("return")))));
    });

    server.Post("/login", [&context](const httplib::Request& request, httplib::Response& response) {
        // A form body: name=value pairs, "+" for spaces.
        QString body = QString::fromUtf8(QByteArray::fromStdString(request.body));
        body.replace(QLatin1Char('+'), QLatin1Char(' '));
        const QUrlQuery form(body);
        const auto field
            = [&](const char* name) { return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded); };
        const QString lang = languageOf(field("lang"));
        const QString email = field("email");
        const QString password = field("password");
        const bool signUp = field("action") == QStringLiteral("signup");
        const std::optional<QUrl> back = loopbackReturn(field("return"));

        std::optional<AccountStore::Issued> issued;
        QString problem;
        int status = 200;
        int retryAfter = 0;
        if (signUp) {
            if (const auto rule = AccountRules::signUpProblem(email, password)) {
                problem = *rule;
                status = 400;
            } else {
                AccountStore::Error error = AccountStore::Error::none;
                issued = context.accounts.signUp(email, password, &error);
                if (issued) {
                    context.signIns.succeeded(AccountStore::emailKey(email), request.remote_addr);
                } else if (error == AccountStore::Error::busy) {
                    problem = QStringLiteral("busy");
                    status = 503;
                    retryAfter = PasswordHash::retryAfterSeconds();
                } else {
                    problem = error == AccountStore::Error::emailTaken ? QStringLiteral("email_taken")
                                                                       : QStringLiteral("store_failed");
                    status = error == AccountStore::Error::emailTaken ? 409 : 500;
                }
            }
        } else {
            const BackendContext::SignIn signIn = context.checkSignIn(request, email, password);
            issued = signIn.account ? context.accounts.issueSignIn(*signIn.account) : std::nullopt;
            status = signIn.account && !issued ? 500 : signIn.status;
            retryAfter = signIn.retryAfter;
            problem = status == 429 ? QStringLiteral("too_many_attempts")
                : status == 503     ? QStringLiteral("busy")
                : status == 401     ? QStringLiteral("invalid_credentials")
                                    : QStringLiteral("store_failed");
        }
        if (retryAfter > 0)
            response.set_header("Retry-After", std::to_string(retryAfter));
        if (!issued) {
            replyHtml(response, status, formPage(lang, email, errorText(problem, lang), back));
            return;
        }
        if (back)
            replyHtml(response, 200, loopbackReturnPage(lang, *back, issued->token, issued->account.email));
        else
            replyHtml(response, 200, returnPage(lang, returnLink(issued->token, issued->account.email)));
    });
}
