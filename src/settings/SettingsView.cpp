/*
 * Shows the settings window's content: a card with the sidebar on one side and a single page on
 * the other. The navigator's tab is the source of truth: a clicked row only sets it, and the view
 * reacts to the navigator's signal. Changes of tab, user or language all end in refreshSidebar
 * followed by showPage, which keeps the current page or replaces it. Pages are made on demand and
 * not cached, so state held only in a page's widgets goes with it. The card and the frame over it
 * are placed in resizeEvent, not by a layout.
 */
#include "settings/SettingsView.h"

#include "account/AuthSession.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "settings/AccountPage.h"
#include "settings/AdvancedPage.h"
#include "settings/AppearancePage.h"
#include "settings/DataPrivacyPage.h"
#include "settings/DictationPage.h"
#include "settings/GeneralPage.h"
#include "settings/DevPage.h"
#include "settings/ConnectorsPage.h"
#include "settings/MCPPage.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsAccount.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsPageIds.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsWidgets.h"
#include "settings/SoundsPage.h"
#include "settings/TeamPage.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// CardFrame, resizeEvent and minimumSizeHint all use this inset; the painted outline fits the card
// because they share it.
constexpr int cardInset = 16;
constexpr double cardRadius = 20;

// Drawn over the card: the window background outside the rounded shape, and the outline along it, so the
// sidebar and the page are clipped to the card's corners.
class CardFrame final : public QWidget {
public:
    explicit CardFrame(QWidget* parent)
        : QWidget(parent)
    {
        // The frame covers the whole view and lies on top, so without this it would take the
        // clicks meant for the sidebar and the page.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        const QRectF card = QRectF(rect()).adjusted(cardInset, cardInset, -cardInset, -cardInset);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        outside = outside.subtracted(KitPaint::rounded(card, cardRadius));
        p.save();
        // The clip keeps the fill and the shadow off the card itself. The fill comes first, since
        // it would otherwise hide the shadow.
        p.setClipPath(outside);
        p.fillRect(rect(), theme.windowBackground());
        KitPaint::shadow(p, KitPaint::rounded(card, cardRadius), rgba8(56, 50, 43, theme.isDark() ? 0.40 : 0.12), 24,
            QPointF(0, 12));
        p.restore();
        p.setPen(QPen(theme.divider(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(KitPaint::rounded(card.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius));
    }
};

// Being declared opaque, it must fill its whole rectangle on each paint, because Qt no longer
// clears the background beneath it.
class PageArea final : public QWidget {
public:
    PageArea() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), settingsWindowColor(QVTheme::schemeOf(this)));
    }
};

} // namespace

SettingsView::SettingsView(SettingsNavigator& navigator, AuthSession& session, SettingsHost& host, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_session(session)
    , m_host(host)
{
    m_card = new QWidget(this);
    auto* cardLayout = SettingsWidgets::row(m_card, 0);
    m_sidebar = new SettingsSidebar;
    connect(m_sidebar, &SettingsSidebar::rowChosen, this, [this](const QString& id) { m_navigator.setTab(id); });
    connect(m_sidebar, &SettingsSidebar::refreshRequested, this, [this] {
        // Drops its result: the session publishes what changed and the view follows.
        m_session.fetchMe();
    });
    cardLayout->addWidget(m_sidebar);
    auto* divider = new SettingsWidgets::FilledBox([](const QVTheme& t) { return t.divider(); }, 0);
    divider->setFixedWidth(1);
    cardLayout->addWidget(divider);
    auto* area = new PageArea;
    m_pageHolder = SettingsWidgets::row(area, 0);
    cardLayout->addWidget(area, 1);
    // Created after the card, hence above it among the view's children; resizeEvent raises it
    // again.
    m_frame = new CardFrame(this);

    connect(&m_navigator, &SettingsNavigator::tabChanged, this, [this] {
        refreshSidebar();
        showPage(false);
    });
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] {
        // Later: the change may come from inside a control of the page being replaced.
        QTimer::singleShot(0, this, [this] {
            // The direction goes first so that the new page is made under it. The page is then
            // forced, because its id does not change with the language and the old texts would
            // otherwise stay.
            applyDirection();
            refreshSidebar();
            showPage(true);
        });
    });
    // Another user may change the administrator state, and with it the account rows and the page
    // the current tab leads to.
    connect(&m_session, &AuthSession::userChanged, this, [this] {
        refreshSidebar();
        showPage(false);
    });
    applyDirection();
    refreshSidebar();
    showPage(true);
}

bool SettingsView::isAdmin() const
{
    // Asked afresh on each call, so the answer follows the session. With nobody signed in the role
    // receives no address and decides for itself.
    const auto& user = m_session.user();
    return m_host.roles().account->isAdminEmail(user ? std::optional<QString>(user->email) : std::nullopt);
}

void SettingsView::refreshSidebar()
{
    // Read once, so the rows and the marked row are worked out from the same answer.
    const bool admin = isAdmin();
    m_sidebar->setItems(SettingsSidebarItems::settingsItems(), SettingsSidebarItems::accountItems(admin),
        SettingsSidebarItems::selectedRow(m_navigator.tab(), admin));
    // The card is placed by hand: the window learns the sidebar's new needs from here.
    updateGeometry();
}

void SettingsView::showPage(bool force)
{
    // The page can differ from the tab, as pageFor also weighs the administrator state. Comparing
    // the resolved ids leaves the page and its state alone when the user changes but the page does
    // not.
    const QString id = SettingsSidebarItems::pageFor(m_navigator.tab(), isAdmin());
    if (!force && id == m_shownPage && m_page)
        return;
    if (m_page) {
        // Deletion waits for the event loop, since the change may have started in a control of
        // this very page. Hiding it first keeps the old page from sharing the area with the new
        // one until then.
        m_page->hide();
        m_page->deleteLater();
    }
    m_shownPage = id;
    m_page = makePage(id, m_session, m_host);
    m_pageHolder->addWidget(m_page);
    Q_EMIT pageShown(id);
}

// The page is returned without a parent and gets one when showPage adds it to the layout. An id
// that matches none of the tests gives the General page, which therefore has no test of its own.
QWidget* SettingsView::makePage(const QString& id, AuthSession& session, SettingsHost& host)
{
    using namespace SettingsPageIds;
    if (id == dictation)
        return new DictationPage(host);
    if (id == appearance)
        return new AppearancePage(host);
    if (id == sounds)
        return new SoundsPage(host);
    if (id == advanced)
        return new AdvancedPage(host);
    if (id == account)
        return new AccountPage(host, session);
    if (id == privacy)
        return new DataPrivacyPage(host);
    if (id == connectors)
        return new ConnectorsPage(host, session);
    if (id == mcp) {
        auto* page = new MCPPage(host, session, MCPPage::shotsDemo());
        // Passes the page's signal on through the host, so listeners need not know the page, which
        // is replaced as tabs change.
        connect(page, &MCPPage::agentFilesChanged, &host, &SettingsHost::agentFilesChanged);
        return page;
    }
    if (id == team)
        return new TeamPage(host);
    if (id == dev)
        return new DevPage(host);
    return new GeneralPage(host);
}

void SettingsView::applyDirection()
{
    const QString lang = L10nState::shared().lang();
    // Child widgets inherit the direction unless they set their own; the sidebar reads it to
    // mirror its rows.
    setLayoutDirection(isRightToLeftLanguage(lang) ? Qt::RightToLeft : Qt::LeftToRight);
}

QSize SettingsView::minimumSizeHint() const
{
    // Narrower than this, a page's rows would squeeze their titles to nothing.
    constexpr int pageMinimumWidth = 400;
    const QSize side = m_sidebar->minimumSizeHint();
    // With the sidebar at 218 the width is 218 + 1 + 400 + 32 = 651, the 1 being the divider.
    return { side.width() + 1 + pageMinimumWidth + 2 * cardInset, side.height() + 2 * cardInset };
}

void SettingsView::resizeEvent(QResizeEvent*)
{
    // A view of 940 by 640 gives a card of 908 by 608, while the frame keeps the full size to
    // paint the margin and shadow.
    m_card->setGeometry(rect().adjusted(cardInset, cardInset, -cardInset, -cardInset));
    m_frame->setGeometry(rect());
    m_frame->raise();
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    p.fillRect(rect(), theme.windowBackground());
}
