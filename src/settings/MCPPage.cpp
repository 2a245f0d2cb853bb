/*
 * Builds the page from m_status, the last known list of clients, and throws the whole body away
 * for a new one whenever something it shows changes. A status read leaves the main thread for the
 * pool and returns through onMain, where it is stored and drawn only if the page and the account
 * are still the same. Revoking takes the same route and ends in another read, so the rows follow
 * the server's answer and not the click. When a demo status is set, no read is started.
 */
#include "settings/MCPPage.h"

#include "core/SettingChanges.h"
#include "core/SettingsKeys.h"

#include "account/AuthSession.h"
#include "core/AccountScope.h"
#include "core/Endpoints.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "settings/AccountReplyGuard.h"
#include "settings/AgentsGroup.h"
#include "settings/SettingsAccount.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsMCP.h"
#include "settings/SettingsMCPGuide.h"
#include "settings/SettingsPrivacyData.h"
#include "settings/SettingsWidgets.h"
#include "uikit/KitPaint.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelRow.h"
#include "uikit/QVPanelSep.h"
#include "uikit/ResourceBundle.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QThreadPool>
#include <QTimeZone>
#include <QVBoxLayout>

using ConnectorsClient::MCPConnectKind;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The connected badge: a dot and "Connected" in the success colour on a faint capsule.
class ConnectedBadge final : public QWidget {
public:
    explicit ConnectedBadge(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        // The sum runs left to right: 10 margin, 7 dot, 5 gap, the text, 10 margin. A text 60 wide
        // gives 92. The first three make 22, where paintEvent starts the text, so change both
        // together.
        const QSize text = QFontMetrics(font()).size(Qt::TextSingleLine, label());
        setFixedSize(10 + 7 + 5 + text.width() + 10, std::max(7, text.height()) + 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor success = QVTheme(QVTheme::schemeOf(this)).success();
        p.fillPath(KitPaint::capsule(QRectF(rect())), KitPaint::withOpacity(success, 0.12));
        p.setPen(Qt::NoPen);
        p.setBrush(success);
        // Half the dot's 7 is taken off the middle: in a badge 26 high it spans 9.5 to 16.5.
        p.drawEllipse(QRectF(10, height() / 2.0 - 3.5, 7, 7));
        p.setFont(font());
        p.setPen(success);
        p.drawText(QRectF(22, 0, width() - 22, height()), Qt::AlignLeft | Qt::AlignVCenter, label());
    }

private:
    // Read both for measuring and for painting. The size is fixed in the constructor, so a new
    // language needs a new badge, which render() makes on langChanged.
    static QString label() { return translate(QStringLiteral("Collegato"), QStringLiteral("Connected")); }
    // Hides QWidget::font() within this class, so the constructor measures with the same font that
    // paintEvent draws with.
    [[nodiscard]] QFont font() const { return KitPaint::systemFont(12, QFont::DemiBold); }
};

// A square with an image, or a dashed placeholder when the image is missing.
class IconBox final : public QWidget {
public:
    IconBox(std::optional<QImage> image, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_image(std::move(image))
    {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_image) {
            p.drawImage(QRectF(rect()), *m_image);
            return;
        }
        QPen pen(QVTheme(QVTheme::schemeOf(this)).textAt(0.64), 1.2, Qt::DashLine);
        p.setPen(pen);
        // The inset of 2 keeps the 1.2 wide stroke inside the widget: a box of 30 gets a dashed
        // square of 26.
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    }

private:
    std::optional<QImage> m_image;
};

// The plain copy button: "doc.on.doc", then the checkmark in the success colour.
class CopyButton final : public QAbstractButton {
public:
    // The mark is fixed for the button's life; copyConnectURL sets the page's flag and render()
    // makes a new button from it.
    CopyButton(bool copied, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_copied(copied)
    {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        KitPaint::symbol(p, m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
            QRectF(rect()).center(), 12, m_copied ? theme.success() : theme.textAt(0.64), 0.55);
    }

private:
    bool m_copied;
};

} // namespace

ConnectorsClient::MCPStatus MCPPage::demoStatus()
{
    // Times in a status are milliseconds since the epoch held as double, the form lastAccessText
    // converts back.
    const auto ms = [](const QDateTime& t) { return double(t.toMSecsSinceEpoch()); };
    return { true, std::nullopt, 0, 0,
        { { QStringLiteral("a"), QStringLiteral("Codex"), ms(utc(2025, 9, 11, 7, 53, 0)), std::nullopt },
            { QStringLiteral("b"), QStringLiteral("Codex"), ms(utc(2025, 9, 14, 13, 27, 19)),
                ms(utc(2025, 9, 14, 15, 53, 4)) },
            { QStringLiteral("c"), QStringLiteral("Claude Code"), ms(utc(2025, 9, 4, 15, 33, 20)),
                ms(utc(2025, 9, 10, 10, 26, 40)) } } };
}

std::optional<ConnectorsClient::MCPStatus> MCPPage::shotsDemo()
{
    // An unset variable and one set to nothing both read as empty, so either gives no demo.
    if (qEnvironmentVariable("QUENVALE_UI_SHOTS").isEmpty())
        return std::nullopt;
    return demoStatus();
}

// m_status starts as a copy of the demo, if there is one, so the first render already shows it;
// otherwise the rows start as not connected until a read comes back.
MCPPage::MCPPage(
    SettingsHost& host, AuthSession& session, std::optional<ConnectorsClient::MCPStatus> demo, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_session(session)
    , m_demo(std::move(demo))
    , m_layout(SettingsWidgets::column(this, 0))
    , m_status(m_demo)
{
    // The old status is dropped before drawing, so the former account's clients are not on screen
    // while the new read runs. The queued connection lets the code that switched the account
    // finish before the page is rebuilt.
    onAccountSwitched(
        m_host.defaults(), this,
        [this] {
            m_status.reset();
            render();
            refreshOnAppear();
        },
        Qt::QueuedConnection);
    // The user may have connected an assistant in another program, so coming back to this one
    // reads the status again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshOnAppear();
    });
    connect(&m_session, &AuthSession::userChanged, this, &MCPPage::render);
    connect(&L10nState::shared(), &L10nState::langChanged, this, &MCPPage::render);
    // Draws at once from what is known; the read started next answers later and renders again.
    render();
    refreshOnAppear();
}

QString MCPPage::lastAccessText(const std::optional<double>& lastUsedAtMs)
{
    if (!lastUsedAtMs)
        return translate(QStringLiteral("Nessun accesso ancora."), QStringLiteral("No access yet."));
    // The stored value is UTC and any fraction of a millisecond is cut off. It is turned into
    // local time for display, and the date follows the system's locale even when the interface
    // language is another one.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(*lastUsedAtMs), Qt::UTC).toLocalTime();
    const QString date = QLocale::system().toString(when, QLocale::ShortFormat);
    return translate(QStringLiteral("Ultimo accesso: ") + date, QStringLiteral("Last access: ") + date);
}

// The cases go from strongest to weakest: a connected app for this kind, then a related one found
// by name, then the plain invitation. Only the first counts as connected and so gets the revoke
// button. The middle case names the other app, so the user sees why this row still offers to add
// it.
MCPPage::RowState MCPPage::rowState(MCPConnectKind kind, const std::optional<ConnectorsClient::MCPStatus>& status)
{
    // No status is treated as an empty client list, so a row before the first answer reads the
    // same as one for a user without clients.
    const QList<ConnectorsClient::MCPClient> clients = status ? status->clients : QList<ConnectorsClient::MCPClient>();
    const QString title = kind == MCPConnectKind::claude ? QStringLiteral("Claude") : QStringLiteral("ChatGPT");
    if (const auto app = ConnectorsClient::connectedApp(kind, clients))
        return { translate(QStringLiteral("Collegato. "), QStringLiteral("Connected. "))
                + lastAccessText(app->lastUsedAt),
            true };
    if (const auto sibling = ConnectorsClient::connectedAppByName(kind, clients))
        return { translate(QStringLiteral("Quenvale è collegato a ") + sibling->name + QStringLiteral(", non ancora a ")
                         + title + QStringLiteral("."),
                     QStringLiteral("Quenvale is connected to ") + sibling->name + QStringLiteral(", not to ") + title
                         + QStringLiteral(" yet.")),
            false };
    return { translate(QStringLiteral("Lascia che ") + title + QStringLiteral(" legga le tue dettature e statistiche."),
                 QStringLiteral("Let ") + title + QStringLiteral(" read your dictations and stats.")),
        false };
}

void MCPPage::refreshOnAppear()
{
    if (m_demo)
        return;
    // The token is taken here on the main thread and handed to the worker by value; without one no
    // request is made.
    const auto token = m_host.roles().mcp->token();
    if (!token)
        return;
    // Made before the request starts, so that stillCurrent() can tell on return whether the reply
    // still belongs to the account that asked.
    const AccountReplyGuard guard(m_host.defaults(), QStringLiteral("stato MCP"));
    // The page can be destroyed while the request is running; the pointer then turns null and the
    // reply is dropped.
    const QPointer<MCPPage> self(this);
    // The worker captures the requests object and the token and does not touch the page, whose
    // members belong to the main thread.
    QThreadPool::globalInstance()->start([self, guard, mcp = m_host.roles().mcp, token = *token] {
        const auto status = mcp->status(token);
        onMain([self, guard, status] {
            // Checked on the main thread, where the page lives, so it cannot vanish between this
            // test and the lines below. The null test must come first.
            if (!self || !guard.stillCurrent())
                return;
            // A read that brought no status is stored too: it replaces the earlier one and the
            // rows fall back to not connected.
            self->m_status = status;
            self->render();
            if (status) {
                // The upload gets its own pool job to keep it off the main thread. It starts only
                // for a status that passed the checks above, so a late reply for another account
                // uploads nothing.
                QThreadPool::globalInstance()->start([privacyData = self->m_host.roles().privacyData, status] {
                    privacyData->uploadMCPDictations(*status);
                });
            }
        });
    });
}

void MCPPage::copyConnectURL()
{
    m_host.roles().mcp->copy(m_host.roles().mcp->serverAddress());
    m_copied = true;
    render();
}

void MCPPage::presentGuide(MCPConnectKind kind)
{
    m_host.mcpGuide().present(kind);
}

// Works from the status last shown: the client ids come from m_status, not from a new read.
// Without a token or a connected app of this kind it does nothing.
void MCPPage::revokeAccess(MCPConnectKind kind)
{
    const auto token = m_host.roles().mcp->token();
    const auto app = m_status ? ConnectorsClient::connectedApp(kind, m_status->clients) : std::nullopt;
    if (!token || !app)
        return;
    const QPointer<MCPPage> self(this);
    QThreadPool::globalInstance()->start([self, mcp = m_host.roles().mcp, token = *token, app = *app] {
        bool all = true;
        // The call stands before && so that a failure does not skip the remaining ids. With two
        // ids where the first fails, the second is still revoked and all ends as false.
        for (const QString& id : app.clientIds)
            all = mcp->revoke(token, id) && all;
        if (!all)
            qv::log(QStringLiteral("MCP: accesso di %1 non revocato del tutto").arg(app.name));
        // Reads again after a partial failure as well, so that a row stays connected if the server
        // still lists the client.
        onMain([self] {
            if (self)
                self->refreshOnAppear();
        });
    });
}

void MCPPage::signIn()
{
    m_host.account().openSignIn();
}

QWidget* MCPPage::assistantRow(MCPConnectKind kind)
{
    const bool claude = kind == MCPConnectKind::claude;
    const QString title = claude ? QStringLiteral("Claude") : QStringLiteral("ChatGPT");
    const RowState state = rowState(kind, m_status);
    auto* row = new QWidget;
    auto* line = SettingsWidgets::row(row, 14);
    line->setContentsMargins(20, 15, 20, 15);
    // The icon is optional; when the bundle has none, IconBox draws its dashed square and the
    // texts keep their place.
    line->addWidget(new IconBox(
        ResourceBundle::shared().dockIcon(claude ? QStringLiteral("dock-claude") : QStringLiteral("dock-chatgpt"))));
    auto* texts = new QWidget;
    auto* column = SettingsWidgets::column(texts, 3);
    column->addWidget(SettingsWidgets::text(title, 14, QFont::DemiBold));
    column->addWidget(SettingsWidgets::quietText(state.caption, 12, true));
    // The texts take the room the buttons leave and wrap there; they never widen the page.
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->setMinimumWidth(0);
    line->addWidget(texts, 1);
    // Both branches can open the guide; a connected row only labels it as a review of the steps.
    // The buttons capture kind by value because they are clicked long after this method has
    // returned.
    if (state.connected) {
        line->addWidget(new ConnectedBadge);
        line->addWidget(
            SettingsWidgets::softButton(translate(QStringLiteral("Rivedi i passi"), QStringLiteral("Show steps")),
                [this, kind] { presentGuide(kind); }));
        line->addWidget(SettingsWidgets::softButton(
            translate(QStringLiteral("Revoca"), QStringLiteral("Revoke")), [this, kind] { revokeAccess(kind); }, true));
    } else {
        line->addWidget(SettingsWidgets::darkButton(
            translate(QStringLiteral("Aggiungi a ") + title, QStringLiteral("Add to ") + title),
            [this, kind] { presentGuide(kind); }));
    }
    return row;
}

QWidget* MCPPage::addressRow()
{
    auto* row = new QWidget;
    auto* outer = SettingsWidgets::column(row, 0);
    outer->setContentsMargins(20, 15, 20, 15);
    auto* box = new SettingsWidgets::FilledBox(
        [](const QVTheme& t) { return settingsCardColor(t.scheme); }, 10, [](const QVTheme& t) { return t.divider(); });
    box->setMaximumWidth(420);
    auto* line = SettingsWidgets::row(box, 8);
    line->setContentsMargins(12, 9, 12, 9);
    auto* url = SettingsWidgets::text(m_host.roles().mcp->serverAddress(), 12.5);
    line->addWidget(url);
    line->addStretch(1);
    line->addSpacing(8);
    auto* copy = new CopyButton(m_copied);
    // The button paints a symbol and has no text, so a screen reader depends on this name.
    copy->setAccessibleName(translate(QStringLiteral("Copia"), QStringLiteral("Copy")));
    connect(copy, &QAbstractButton::clicked, this, &MCPPage::copyConnectURL);
    line->addWidget(copy);
    // The alignment keeps the box at its own width, up to 420, instead of stretching it across the
    // row.
    outer->addWidget(box, 0, Qt::AlignLeft);
    return row;
}

// Rebuilds everything instead of updating single widgets, so texts, language, sign-in state and
// rows always come from the same moment. Pointers to widgets inside the body must not be kept
// across a call.
void MCPPage::render()
{
    // The old body goes before the new one is added, which also takes it out of m_layout. On the
    // first call the pointer is null and the delete does nothing.
    delete m_body.data();
    auto* body = new QWidget(this);
    m_body = body;
    auto* column = SettingsWidgets::column(body, 0);
    auto* page = new QVPanelPage(QStringLiteral("MCP"));
    column->addWidget(page);
    auto* intro = SettingsWidgets::quietText(
        translate(QStringLiteral("Collega Quenvale alle tue app di AI, così puoi chiedere delle tue dettature e "
                                 "statistiche. Mai l'audio."),
            QStringLiteral(
                "Connect Quenvale to your AI apps, so you can ask about your dictations and stats. Never your audio.")),
        13, true);
    intro->setMaximumWidth(720);
    page->addContent(intro);
    // Only the sign-in group depends on the user; the assistant rows and the address are built
    // either way.
    if (!m_session.user()) {
        auto* signIn = new QVPanelGroup;
        signIn->addRow(new QVPanelRow({ translate(QStringLiteral("Accedi per collegare le app di AI"),
                                            QStringLiteral("Sign in to connect AI apps")),
                                          {}, QStringLiteral("person.crop.circle"), false },
            SettingsWidgets::darkButton(
                translate(QStringLiteral("Accedi"), QStringLiteral("Sign in")), [this] { this->signIn(); })));
        page->addContent(signIn);
    }
    auto* assistants = new QVPanelGroup;
    assistants->addRow(assistantRow(MCPConnectKind::claude));
    assistants->addRow(new QVPanelSep);
    assistants->addRow(assistantRow(MCPConnectKind::chatgpt));
    assistants->addRow(new QVPanelSep);
    assistants->addRow(addressRow());
    page->addContent(assistants);
    // The setting is read at each render, so a change to it shows up with the next one.
    if (readSetting(m_host.defaults(), SettingsKeys::agentBridge)) {
        auto* agents = new AgentsGroup(m_host.notchedScreen(), m_host.defaults(), m_host.scheduler());
        connect(agents, &AgentsGroup::hooksChanged, this, &MCPPage::agentFilesChanged);
        page->addContent(agents);
    }
    m_layout->addWidget(body);
    // A child created after its parent became visible starts hidden, as on every render after the
    // page has appeared.
    body->show();
    // Sent after each rebuild, when the new body is in place. The render in the constructor sends
    // it too, before a caller can have connected to it.
    Q_EMIT changed();
}
