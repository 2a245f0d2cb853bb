// The sign-in page of the web base (/login): a form to sign in or create an account. The program opens it with a
// state and the digest (S256) of a verifier only it knows; the page ends by handing back a one-time code bound to
// both, as the program's return link quenvale://auth#code=...&state=... opened as the browser's last step, or, for a
// program that no desktop hands that link to and that names a loopback address of its own ("return"), as a form the
// last step posts there. The token itself never passes through the browser: the program trades code and verifier
// for it (POST /api/auth/exchange).
#include "AccountRules.h"
#include "BackendContext.h"
#include "PasswordHash.h"
#include "SignInCodes.h"
#include "SignInForms.h"

#include <QUrl>

#include <optional>
#include <QUrlQuery>

#include <httplib.h>

namespace {
struct PageTexts {
    QString title, email, password, signIn, signUp, done, open, failed;
};

PageTexts texts(const QString& lang)
{
    if (lang == QStringLiteral("it"))
        return { QStringLiteral("Accedi a Quenvale"), QStringLiteral("Email"), QStringLiteral("Password"),
            QStringLiteral("Accedi"), QStringLiteral("Crea account"), QStringLiteral("Accesso riuscito."),
            QStringLiteral("Torna a Quenvale"), QStringLiteral("Accesso non riuscito") };
    return { QStringLiteral("Sign in to Quenvale"), QStringLiteral("Email"), QStringLiteral("Password"),
        QStringLiteral("Sign in"), QStringLiteral("Create account"), QStringLiteral("You are signed in."),
        QStringLiteral("Return to Quenvale"), QStringLiteral("Sign-in failed") };
}

// Why a sign-in page cannot go on, and what the user does about it.
enum class Refusal { notStartedByProgram, foreignPage, formExpired };

QString refusalText(Refusal refusal, const QString& lang)
{
    const bool it = lang == QStringLiteral("it");
    switch (refusal) {
    case Refusal::notStartedByProgram:
        return it ? QStringLiteral("Questa pagina di accesso non è stata aperta da Quenvale. Apri Quenvale e scegli"
                                   " Accedi: la pagina giusta si apre nel browser.")
                  : QStringLiteral("This sign-in page was not opened by Quenvale. Open Quenvale and choose Sign in:"
                                   " the right page opens in your browser.");
    case Refusal::foreignPage:
        return it ? QStringLiteral("Il modulo non è stato inviato da questa pagina di accesso e non è stato accettato."
                                   " Riavvia l'accesso da Quenvale.")
                  : QStringLiteral("The form was not sent from this sign-in page, so it was not accepted. Start the"
                                   " sign-in again from Quenvale.");
    case Refusal::formExpired:
        break;
    }
    return it ? QStringLiteral("Questa pagina di accesso è scaduta. Riavvia l'accesso da Quenvale.")
              : QStringLiteral("This sign-in page has expired. Start the sign-in again from Quenvale.");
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
// the path /auth or one under it once its dot-segments are resolved, as the browser resolves them before it posts
// (/auth/../x is /x). Anything else is no return address (a code never leaves for another host or path).
std::optional<QUrl> loopbackReturn(const QString& value)
{
    if (value.isEmpty())
        return std::nullopt;
    const QUrl given(value, QUrl::StrictMode);
    if (!given.isValid())
        return std::nullopt;
    const QUrl url = given.adjusted(QUrl::NormalizePathSegments);
    const QString path = url.path(QUrl::FullyDecoded);
    const QStringList segments = path.split(QLatin1Char('/'));
    static const QStringList hosts
        = { QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("::1") };
    if (!url.isValid() || url.scheme() != QStringLiteral("http") || !hosts.contains(url.host()) || url.port() <= 0
        || !url.userInfo().isEmpty() || url.hasFragment() || url.hasQuery() || segments.contains(QStringLiteral(".."))
        || segments.contains(QStringLiteral("."))
        || (path != QStringLiteral("/auth") && !path.startsWith(QStringLiteral("/auth/"))))
        return std::nullopt;
    return url;
}

// What the program started: the state and challenge it sent, and where the code goes back to.
struct Start {
    QString state;
    QString challenge;
    std::optional<QUrl> back;

    [[nodiscard]] bool isWellFormed() const
    {
        return SignInCodes::isWellFormed(state) && SignInCodes::isWellFormed(challenge);
    }
    // What the form's token vouches for: no page can swap the state, the challenge or the return address.
    [[nodiscard]] QStringList boundFields() const
    {
        return { QStringLiteral("login"), state, challenge, back ? back->toString(QUrl::FullyEncoded) : QString() };
    }
};

QString hiddenField(const char* name, const QString& value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">\n")
        .arg(QLatin1String(name), value.toHtmlEscaped());
}

QString formPage(const QString& lang, const QString& email, const QString& error, const Start& start)
{
    const PageTexts t = texts(lang);
    QString body;
    if (!error.isEmpty())
        body += QStringLiteral("<p id=\"error\" role=\"alert\">%1</p>\n").arg(error.toHtmlEscaped());
    const QString returnField
        = start.back ? hiddenField("return", start.back->toString(QUrl::FullyEncoded)) : QString();
    body += QStringLiteral("<form method=\"post\" action=\"/login\">\n") + returnField
        + hiddenField("state", start.state) + hiddenField("code_challenge", start.challenge)
        + SignInForms::tokenField(SignInForms::formToken(start.boundFields()))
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

// The link the program parses: the code and the state in the fragment.
QString returnLink(const QString& code, const QString& state)
{
    return QStringLiteral("quenvale://auth#code=%1&state=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(code)), QString::fromLatin1(QUrl::toPercentEncoding(state)));
}

// A page that says why the sign-in cannot go on and what to do.
QString refusalPage(const QString& lang, Refusal refusal)
{
    return page(texts(lang).failed,
        QStringLiteral("<p id=\"error\" role=\"alert\">%1</p>\n").arg(refusalText(refusal, lang).toHtmlEscaped()));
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

// The last step for a program that listens on loopback: a form that posts the code and the state there, sent
// at once by the page's script, or by its button where scripts do not run.
QString loopbackReturnPage(const QString& lang, const QUrl& back, const QString& code, const QString& state)
{
    const PageTexts t = texts(lang);
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n<h1>%1</h1>\n"
                          "<form id=\"return-form\" method=\"post\" action=\"%2\">\n%3%4"
                          "<button type=\"submit\">%5</button>\n</form>\n"
                          "<script>document.getElementById(\"return-form\").submit();</script>\n</body></html>\n")
        .arg(t.done.toHtmlEscaped(), back.toString(QUrl::FullyEncoded).toHtmlEscaped(), hiddenField("code", code),
            hiddenField("state", state), t.open.toHtmlEscaped());
}

// The program names the language; a page opened otherwise follows the browser's first choice.
QString languageOf(const QString& value, const httplib::Request& request)
{
    if (!value.isEmpty())
        return value == QStringLiteral("it") ? QStringLiteral("it") : QStringLiteral("en");
    const QString accepted = QString::fromStdString(request.get_header_value("Accept-Language")).trimmed();
    return accepted.startsWith(QStringLiteral("it"), Qt::CaseInsensitive) ? QStringLiteral("it") : QStringLiteral("en");
}

void replyHtml(httplib::Response& response, int status, const QString& html)
{
    SignInForms::replyPage(response, status, html);
}
} // namespace

void addSignInPageRoutes(httplib::Server& server, BackendContext& context)
{
    server.Get("/login", [](const httplib::Request& request, httplib::Response& response) {
        const auto param
            = [&request](const char* name) { return QString::fromStdString(request.get_param_value(name)); };
        const QString lang = languageOf(param("lang"), request);
        const Start start { param("state"), param("code_challenge"), loopbackReturn(param("return")) };
        if (!start.isWellFormed() || param("code_challenge_method") != QStringLiteral("S256")) {
            replyHtml(response, 400, refusalPage(lang, Refusal::notStartedByProgram));
            return;
        }
        replyHtml(response, 200, formPage(lang, {}, {}, start));
    });

    server.Post("/login", [&context](const httplib::Request& request, httplib::Response& response) {
        // A form body: name=value pairs, "+" for spaces.
        QString body = QString::fromUtf8(QByteArray::fromStdString(request.body));
        body.replace(QLatin1Char('+'), QLatin1Char(' '));
        const QUrlQuery form(body);
        const auto field
            = [&](const char* name) { return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded); };
        const QString lang = languageOf(field("lang"), request);
        const QString email = field("email");
        const QString password = field("password");
        const bool signUp = field("action") == QStringLiteral("signup");
        const Start start { field("state"), field("code_challenge"), loopbackReturn(field("return")) };
        // Only the form this page showed, sent from this page, may sign in or create an account.
        if (!SignInForms::fromOwnPage(request, context)) {
            replyHtml(response, 403, refusalPage(lang, Refusal::foreignPage));
            return;
        }
        if (!start.isWellFormed() || !SignInForms::isFormToken(field("form_token"), start.boundFields())) {
            replyHtml(response, 403, refusalPage(lang, Refusal::formExpired));
            return;
        }

        // The account signed into; its token is made only when the program trades the code for it.
        std::optional<AccountStore::Account> account;
        QString problem;
        int status = 200;
        int retryAfter = 0;
        if (signUp) {
            if (const auto rule = AccountRules::signUpProblem(email, password)) {
                problem = *rule;
                status = 400;
            } else {
                AccountStore::Error error = AccountStore::Error::none;
                const std::string address = context.clientAddress(request);
                const std::optional<AccountStore::Issued> made
                    = context.accounts.signUp(email, password, &error, address);
                if (made) {
                    account = made->account;
                    (void)context.accounts.revokeToken(made->token);
                    context.signIns.remember(AccountStore::emailKey(email), address);
                } else if (error == AccountStore::Error::busy || error == AccountStore::Error::overShare) {
                    const bool overShare = error == AccountStore::Error::overShare;
                    problem = overShare ? QStringLiteral("too_many_attempts") : QStringLiteral("busy");
                    status = overShare ? 429 : 503;
                    retryAfter = PasswordHash::retryAfterSeconds();
                } else {
                    problem = error == AccountStore::Error::emailTaken ? QStringLiteral("email_taken")
                                                                       : QStringLiteral("store_failed");
                    status = error == AccountStore::Error::emailTaken ? 409 : 500;
                }
            }
        } else {
            const BackendContext::SignIn signIn = context.checkSignIn(request, email, password);
            account = signIn.account;
            status = signIn.status;
            retryAfter = signIn.retryAfter;
            problem = status == 429 ? QStringLiteral("too_many_attempts")
                : status == 503     ? QStringLiteral("busy")
                : status == 401     ? QStringLiteral("invalid_credentials")
                                    : QStringLiteral("store_failed");
        }
        if (retryAfter > 0)
            response.set_header("Retry-After", std::to_string(retryAfter));
        if (!account) {
            replyHtml(response, status, formPage(lang, email, errorText(problem, lang), start));
            return;
        }
        const std::optional<QString> code
            = SignInCodes::issue(context.database, account->id, start.state, start.challenge, response);
        if (!code)
            return;
        if (start.back)
            replyHtml(response, 200, loopbackReturnPage(lang, *start.back, *code, start.state));
        else
            replyHtml(response, 200, returnPage(lang, returnLink(*code, start.state)));
    });
}
