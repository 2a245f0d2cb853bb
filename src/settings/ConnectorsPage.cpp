/*
 * Shows the services tied to the user's account and lets them be connected, disconnected and used
 * for dictation names. Actions change the page's fields and call render(), which throws the drawn
 * body away and builds a new one from those fields. Requests for the list, a connection or a
 * disconnection run on the thread pool and return through onMain(), where the page must still
 * exist and the account must still match before the reply is used. Connecting has two halves:
 * beginConnect() opens the browser, and the host's connectorReturned signal later ends the wait
 * and reloads the list.
 */
#include "settings/ConnectorsPage.h"

#include "core/SettingChanges.h"
#include "core/SettingsKeys.h"

#include "account/AuthSession.h"
#include "connectors/ConnectorTerms.h"
#include "core/AccountScope.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "settings/AccountReplyGuard.h"
#include "settings/SettingsAccount.h"
#include "settings/SettingsConnectors.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsWidgets.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelRow.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"

#include <QLocale>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// The function runs on a pool thread, where widgets must not be touched. Callers hand it copies of
// what it needs and pass the result back with onMain().
void runInBackground(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(std::move(fn));
}

} // namespace

ConnectorsPage::ConnectorsPage(SettingsHost& host, AuthSession& session, int refreshReloadDelayMs, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_session(session)
    , m_refreshReloadDelayMs(refreshReloadDelayMs)
    , m_layout(SettingsWidgets::column(this, 0))
{
    // Read once here and then kept in step by setBias(), so render() draws the switch from the
    // field and not from the stored setting.
    m_biasOn = readSetting(m_host.defaults(), SettingsKeys::connectorBias);
    onAccountSwitched(
        m_host.defaults(), this,
        [this] {
            // The old account's services and count go before the new list is asked for; otherwise
            // load() would draw them under the new account while its request is running.
            m_connectors.clear();
            m_termsCount = 0;
            load();
        },
        Qt::QueuedConnection);
    connect(&m_host, &SettingsHost::connectorReturned, this, [this] {
        // The wait ends whichever service was being connected. The signal does not say here
        // whether access was granted, so the list is read again and its connected flags decide
        // what the row shows.
        m_busy.reset();
        load();
    });
    // A new user or language changes what is drawn but not the list itself, so these two only
    // redraw and send no request.
    connect(&m_session, &AuthSession::userChanged, this, &ConnectorsPage::render);
    connect(&L10nState::shared(), &L10nState::langChanged, this, &ConnectorsPage::render);
    render();
    load();
}

int ConnectorsPage::connectedCount() const
{
    return int(std::count_if(m_connectors.begin(), m_connectors.end(), [](const auto& c) { return c.connected; }));
}

// The order of the tests matters. A service can be connected and need reconnecting at once, and
// the expired access must win, or the row would claim that all is well. The texts for services not
// yet connected come after, and the last one covers those the server has no credentials for.
QString ConnectorsPage::rowCaption(const ConnectorsClient::Connector& c)
{
    if (c.needsReconnect)
        return translate(QStringLiteral("Il permesso è scaduto: ricollega ") + c.name + QStringLiteral("."),
            QStringLiteral("Access expired: reconnect ") + c.name + QStringLiteral("."));
    if (c.connected) {
        // The account is optional. With one named Studio the caption starts "Connected · Studio.";
        // without it, "Connected." with no stray separator.
        const QString account = c.account ? QStringLiteral(" · ") + *c.account : QString();
        return translate(
            QStringLiteral("Collegato") + account + QStringLiteral(". I nomi che trova entrano nella dettatura."),
            QStringLiteral("Connected") + account + QStringLiteral(". The names it finds feed your dictation."));
    }
    if (c.configured && c.provider == QStringLiteral("slack"))
        return translate(QStringLiteral("Nomi di colleghi e canali del tuo workspace."),
            QStringLiteral("Names of teammates and channels from your workspace."));
    if (c.configured)
        return translate(QStringLiteral("Nomi di chi partecipa alle tue riunioni, e i titoli."),
            QStringLiteral("Names of your meeting participants, and titles."));
    return translate(QStringLiteral("Non ancora disponibile: le credenziali di ") + c.name
            + QStringLiteral(" non sono configurate sul server."),
        QStringLiteral("Not available yet: ") + c.name
            + QStringLiteral(" credentials aren't configured on the server."));
}

// No date means that no refresh has been recorded. The caller turns the missing caption into an
// empty one, so the row shows its title alone.
std::optional<QString> ConnectorsPage::lastRefreshCaption(const std::optional<QDateTime>& updated)
{
    if (!updated)
        return std::nullopt;
    const QString date = QLocale::system().toString(updated->toLocalTime(), QLocale::ShortFormat);
    return translate(QStringLiteral("Ultimo aggiornamento: ") + date, QStringLiteral("Last refresh: ") + date);
}

void ConnectorsPage::load()
{
    const auto token = m_host.roles().connectors->token();
    if (!token) {
        // Loading starts out true, so it has to be cleared here as well: with no token there is no
        // request whose reply would clear it.
        m_loading = false;
        render();
        return;
    }
    // Rows already known stay on screen during a reload, because render() shows the loading row
    // only while the list is empty.
    m_loading = true;
    render();
    // The guard is made before the request leaves, so it stands for the account that asked. Made
    // in the reply, it would match whatever account is current by then.
    const AccountReplyGuard guard(m_host.defaults(), QStringLiteral("connettori"));
    const QPointer<ConnectorsPage> self(this);
    // The job holds its own copies of the connectors handle and the token, so the pool thread
    // never reads the page. The page pointer is only carried along and is tested on the main
    // thread, where widgets are destroyed.
    runInBackground([self, guard, connectors = m_host.roles().connectors, token = *token] {
        const auto reply = connectors->list(token);
        onMain([self, guard, reply] {
            if (!self)
                return;
            // Cleared before the reply is judged, so a failed request or one for another account
            // cannot leave the page loading for good. In both cases the list and the count stay as
            // they were.
            self->m_loading = false;
            if (reply && guard.stillCurrent()) {
                self->m_connectors = reply->connectors;
                self->m_termsCount = reply->terms;
            }
            self->render();
        });
    });
}

void ConnectorsPage::beginConnect(const ConnectorsClient::Connector& connector)
{
    const auto token = m_host.roles().connectors->token();
    if (!token)
        return;
    // One provider can wait at a time. Starting a second connection replaces the first, whose
    // button goes back to "Connect" at the next draw.
    m_busy = connector.provider;
    // A note from an earlier action would otherwise stand beside the new attempt until its reply
    // came.
    m_note.reset();
    render();
    const AccountReplyGuard guard(m_host.defaults(), QStringLiteral("collegamento"));
    const QPointer<ConnectorsPage> self(this);
    runInBackground([self, guard, connectors = m_host.roles().connectors, connector, token = *token] {
        const auto started = connectors->start(connector.provider, token);
        onMain([self, guard, started, connector] {
            if (!self || !guard.stillCurrent())
                return;
            // On success the provider stays busy on purpose: the user is now in the browser, and
            // the button keeps saying so until connectorReturned clears it. The two failure
            // branches below clear it themselves, since no return from the browser will follow.
            if (const auto* url = std::get_if<QUrl>(&started)) {
                self->m_host.roles().connectors->openInBrowser(*url);
                self->m_note = translate(
                    QStringLiteral("Autorizza ") + connector.name + QStringLiteral(" nel browser, poi torna qui."),
                    QStringLiteral("Authorise ") + connector.name
                        + QStringLiteral(" in your browser, then come back here."));
            } else if (std::get<ConnectorsClient::Failure>(started) == ConnectorsClient::Failure::notConfigured) {
                self->m_busy.reset();
                self->m_note = translate(connector.name + QStringLiteral(" non è ancora configurato lato server."),
                    connector.name + QStringLiteral(" isn't configured on the server yet."));
            } else {
                self->m_busy.reset();
                self->m_note = translate(QStringLiteral("Non sono riuscito ad aprire il collegamento. Riprova."),
                    QStringLiteral("Couldn't start the connection. Try again."));
            }
            self->render();
        });
    });
}

void ConnectorsPage::disconnect(const ConnectorsClient::Connector& connector)
{
    const auto token = m_host.roles().connectors->token();
    if (!token)
        return;
    const AccountReplyGuard guard(m_host.defaults(), QStringLiteral("scollegamento"));
    const QPointer<ConnectorsPage> self(this);
    runInBackground([self, guard, connectors = m_host.roles().connectors, connector, token = *token] {
        const bool done = connectors->disconnect(connector.provider, token);
        onMain([self, guard, done, connector] {
            if (!self || !guard.stillCurrent())
                return;
            // A refused disconnection is said as such: the service is still connected and its names
            // still bias dictation, so the stored terms stay.
            if (done) {
                // The stored terms are cleared first and gathered again after. The other way
                // round, the clearing could wipe what the refresh had just stored for the services
                // that remain connected.
                ConnectorTerms::clearConnectorTerms(self->m_host.defaults());
                self->m_host.roles().connectors->refreshTerms(self->m_host.defaults(), true);
                self->m_note = translate(
                    connector.name + QStringLiteral(" scollegato."), connector.name + QStringLiteral(" disconnected."));
            } else {
                self->m_note = translate(
                    QStringLiteral("Non sono riuscito a scollegare ") + connector.name + QStringLiteral(". Riprova."),
                    QStringLiteral("Couldn't disconnect ") + connector.name + QStringLiteral(". Try again."));
            }
            // The list is read again after a refusal too, so the rows show what the backend holds
            // and not what the click intended. load() leaves the note alone, so the outcome stays
            // readable.
            self->load();
        });
    });
}

void ConnectorsPage::refreshTerms()
{
    // The refresh hands nothing back here, so its end is not known to the page. The list is simply
    // read again after the set delay to pick up the new count.
    m_host.roles().connectors->refreshTerms(m_host.defaults(), true);
    m_note = translate(QStringLiteral("Sto rileggendo i tuoi servizi collegati…"),
        QStringLiteral("Refreshing your connected services…"));
    render();
    // The page is the timer's context object, so a page destroyed during the delay is not called.
    QTimer::singleShot(m_refreshReloadDelayMs, this, [this] {
        load();
        // load() has already drawn once with the note still set. The note is dropped after that
        // and needs this second draw to leave the screen, which happens without waiting for the
        // list.
        m_note.reset();
        render();
    });
}

void ConnectorsPage::setBias(bool on)
{
    // No redraw is needed, as the switch already shows the user's choice; the field is for the
    // next render().
    m_biasOn = on;
    writeSetting(m_host.defaults(), SettingsKeys::connectorBias, on);
    // Switching on asks for the names at once. Switching off only stores the choice: nothing is
    // requested and the stored terms are not cleared here.
    if (on)
        m_host.roles().connectors->refreshTerms(m_host.defaults(), true);
}

void ConnectorsPage::signIn()
{
    m_host.account().openSignIn();
}

// Nothing is updated in place, so a field changed elsewhere is not seen until this runs. It draws
// one of two pages, the services for a signed-in user or the invitation to sign in, and then the
// note under either.
void ConnectorsPage::render()
{
    delete m_body.data();
    auto* body = new QWidget(this);
    m_body = body;
    auto* column = SettingsWidgets::column(body, 0);
    auto* page = new QVPanelPage(translate(QStringLiteral("Connettori"), QStringLiteral("Connectors")));
    column->addWidget(page);
    auto* intro = SettingsWidgets::quietText(
        translate(QStringLiteral(
                      "Collegare le tue app fa azzeccare a Quenvale i nomi che detti: colleghi, clienti, progetti e "
                      "canali entrano nel vocabolario della dettatura."),
            QStringLiteral(
                "Connecting your apps teaches Quenvale the names you dictate: colleagues, clients, projects and "
                "channels feed straight into dictation.")),
        13, true);
    intro->setMaximumWidth(720);
    page->addContent(intro);

    if (m_session.user()) {
        auto* services = new QVPanelGroup;
        if (m_connectors.isEmpty() && m_loading)
            services->addRow(new QVPanelRow({ translate(QStringLiteral("Carico…"), QStringLiteral("Loading…")), {},
                                                QStringLiteral("arrow.clockwise"), false },
                nullptr));
        for (qsizetype i = 0; i < m_connectors.size(); ++i) {
            // Copied by value because the button callbacks keep it, while a later reply may
            // replace the whole list.
            const ConnectorsClient::Connector c = m_connectors[i];
            if (i > 0)
                services->addRow(new QVPanelSep);
            QWidget* control = nullptr;
            if (c.connected) {
                control = new QWidget;
                auto* buttons = SettingsWidgets::row(control, 8);
                // A connected service can always be disconnected; reconnecting is offered beside
                // it only when its access has expired, and goes through the same beginConnect() as
                // a first connection.
                if (c.needsReconnect)
                    buttons->addWidget(
                        SettingsWidgets::darkButton(translate(QStringLiteral("Ricollega"), QStringLiteral("Reconnect")),
                            [this, c] { beginConnect(c); }));
                buttons->addWidget(SettingsWidgets::softButton(
                    translate(QStringLiteral("Scollega"), QStringLiteral("Disconnect")), [this, c] { disconnect(c); },
                    true));
            } else {
                // An empty busy value equals no provider, so with nothing pending no row waits.
                // With "slack" pending, that row alone reads "In your browser…".
                const bool waiting = m_busy == c.provider;
                QVButton* button = SettingsWidgets::darkButton(waiting
                        ? translate(QStringLiteral("Nel browser…"), QStringLiteral("In your browser…"))
                        : translate(QStringLiteral("Collega"), QStringLiteral("Connect")),
                    [this, c] { beginConnect(c); });
                // A service the server has no credentials for stays listed, with a caption that
                // says why, but its button is off. A waiting one is off too, so a second click
                // cannot start the same connection twice.
                button->setEnabled(c.configured && !waiting);
                control = button;
            }
            services->addRow(new QVPanelRow({ c.name, rowCaption(c),
                                                c.provider == QStringLiteral("slack") ? QStringLiteral("number.square")
                                                                                      : QStringLiteral("calendar"),
                                                false },
                control));
        }
        page->addContent(services);
        // The switch and the refresh act on names from connected services, so they are left out
        // while there are none. A service with expired access still counts as connected.
        if (connectedCount() > 0) {
            auto* bias = new QVPanelGroup;
            const QString count = QString::number(m_termsCount);
            bias->addRow(new QVPanelToggle(translate(QStringLiteral("Usa questi nomi nella dettatura"),
                                               QStringLiteral("Use these names in dictation")),
                translate(count
                        + QStringLiteral(" termini raccolti. Entrano nel vocabolario di whisper: i nomi propri "
                                         "smettono di uscire storpiati."),
                    count
                        + QStringLiteral(" terms collected. They feed whisper's vocabulary, so proper names stop "
                                         "coming out wrong.")),
                false, m_biasOn, m_host.scheduler(), [this](bool on) { setBias(on); }));
            bias->addRow(new QVPanelSep);
            bias->addRow(new QVPanelRow(
                { translate(QStringLiteral("Aggiorna i termini"), QStringLiteral("Refresh terms")),
                    lastRefreshCaption(ConnectorTerms::connectorTermsUpdatedAt(m_host.defaults())).value_or(QString()),
                    QStringLiteral("arrow.clockwise"), false },
                SettingsWidgets::softButton(
                    translate(QStringLiteral("Aggiorna"), QStringLiteral("Refresh")), [this] { refreshTerms(); })));
            page->addContent(bias);
        }
    } else {
        // This local variable hides the method of the same name, which is why the button's
        // callback has to write this->signIn().
        auto* signIn = new QVPanelGroup;
        signIn->addRow(new QVPanelRow(
            { translate(
                  QStringLiteral("Accedi per collegare le tue app"), QStringLiteral("Sign in to connect your apps")),
                translate(QStringLiteral("I collegamenti vivono nel tuo account Quenvale, non su questo computer."),
                    QStringLiteral("Connections live in your Quenvale account, not on this computer.")),
                QStringLiteral("person.crop.circle"), false },
            SettingsWidgets::darkButton(
                translate(QStringLiteral("Accedi"), QStringLiteral("Sign in")), [this] { this->signIn(); })));
        page->addContent(signIn);
    }
    if (m_note) {
        auto* note = SettingsWidgets::quietText(*m_note, 12, true);
        note->setMaximumWidth(720);
        page->addContent(note);
    }
    m_layout->addWidget(body);
    // A widget created under a parent that is already visible starts hidden, so it is shown here,
    // before changed() tells listeners that the new page is in place.
    body->show();
    Q_EMIT changed();
}
