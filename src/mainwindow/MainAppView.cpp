/*
 * Assembles the main window from a sidebar and a rounded card, and keeps it in step with the
 * navigator. The constructor builds the layouts, connects the navigator's signals and then applies
 * its current section and assistant state by hand. Bar, notice and page are placed by layouts,
 * while the corner mask, the toasts and the assistant float outside them and are sized in code.
 * Their stacking is therefore kept by explicit raise() calls: the mask above the page, the toasts
 * above the assistant.
 */
#include "mainwindow/MainAppView.h"

#include "core/L10nState.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainSidebar.h"
#include "mainwindow/MainTopBar.h"
#include "mainwindow/MainWindowParts.h"
#include "mainwindow/SectionPlaceholderPage.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"
#include "uikit/QVToastCenter.h"
#include "uikit/QVToastOverlay.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Lies over the content card: paints the window background outside the card's rounded outline (a
// page drawn to its corners is thus clipped to the curve, antialiased) and the outline itself.
class CardCorners final : public QWidget {
public:
    explicit CardCorners(QWidget* card)
        : QWidget(card)
    {
        // The mask covers the whole card, so without this it would take the clicks meant for the
        // bar and the page.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme theme(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath card = KitPaint::rounded(QRectF(rect()), MainAppView::cardRadius);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        // Filled with the same colour MainAppView paints behind the card, so the cut corners blend
        // into the window.
        painter.fillPath(outside.subtracted(card), theme.windowBackground());
        painter.setPen(QPen(theme.divider(), 1));
        painter.setBrush(Qt::NoBrush);
        // A 1-pixel pen is centred on its path. Inset by 0.5, the line covers exactly the
        // outermost pixel, from 0 to 1; on the bare edge half of it would fall outside the widget.
        painter.drawPath(KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), MainAppView::cardRadius));
    }
};

// The card's surface under the top bar and the page.
class ContentCard final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QVTheme(QVTheme::schemeOf(this)).surface());
        painter.drawPath(KitPaint::rounded(QRectF(rect()), MainAppView::cardRadius));
    }
    void resizeEvent(QResizeEvent*) override
    {
        // The mask is in no layout, so it has to follow the card's size here. CardCorners declares
        // no Q_OBJECT, hence dynamic_cast rather than qobject_cast.
        for (QObject* child : children()) {
            if (auto* corners = dynamic_cast<CardCorners*>(child))
                corners->setGeometry(rect());
        }
    }
};

} // namespace

bool MainAppView::isRightToLeft(const QString& language)
{
    return isRightToLeftLanguage(language);
}

// The navigator must not be null, as it is dereferenced at once; null parts are replaced.
// Navigator and parts are declared before the bars in the class, so they are ready when the bars'
// initialisers use them. The widgets made here without a parent get one when the layouts adopt
// them.
MainAppView::MainAppView(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<MainNavigator> navigator,
    std::shared_ptr<MainWindowParts> parts, QWidget* parent)
    : QWidget(parent)
    , m_navigator(std::move(navigator))
    , m_parts(parts ? std::move(parts) : std::make_shared<NullMainWindowParts>())
    , m_sidebar(
          new MainSidebar(*m_navigator, [this](const std::optional<QString>& page) { Q_EMIT settingsRequested(page); }))
    , m_card(new ContentCard)
    , m_topBar(new MainTopBar(
          defaults, scheduler, m_parts->notchedScreen(), [this](bool on) { Q_EMIT globalDictationSwitched(on); }))
    , m_pageHost(new QWidget)
    , m_corners(nullptr)
    , m_toasts(nullptr)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->addWidget(m_sidebar);
    row->addWidget(m_card, 1);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_topBar);
    // The parts may return no notice; then the page host follows the top bar directly.
    if (QWidget* notice = m_parts->modelDownloadNotice(m_card))
        column->addWidget(notice);
    column->addWidget(m_pageHost, 1);
    auto* pageLayout = new QVBoxLayout(m_pageHost);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_corners = new CardCorners(m_card);

    m_toasts = new QVToastOverlay(QVToastCenter::shared(), this);
    // Needs the row layout created above, because it sets that layout's margins.
    applyDirection();
    connect(&L10nState::shared(), &L10nState::langChanged, this, &MainAppView::applyDirection);
    connect(m_navigator.get(), &MainNavigator::sectionChanged, this, &MainAppView::showSection);
    connect(m_navigator.get(), &MainNavigator::assistantOpenChanged, this, &MainAppView::showAssistant);
    // The signals report only changes, so the state the navigator already holds has to be shown
    // explicitly. The toast overlay must exist by now, since showing the assistant raises it.
    showSection(m_navigator->section());
    showAssistant(m_navigator->assistantOpen());
}

// Left, top, right and bottom margins are 0, 10, 12, 12 left to right and 12, 10, 0, 12 right to
// left.
void MainAppView::applyDirection()
{
    const bool rtl = isRightToLeft(L10nState::shared().lang());
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // The card's trailing margin is on the side away from the sidebar.
    layout()->setContentsMargins(rtl ? cardTrailing : 0, cardTop, rtl ? 0 : cardTrailing, cardBottom);
}

void MainAppView::showSection(MainSection section)
{
    // No transition: the old page goes, the new one comes with its initial state.
    delete m_page.data();
    // The parts may have no page for a section; a placeholder then takes its place, so the host
    // always receives one.
    QWidget* page = m_parts->page(section, m_navigator, m_pageHost);
    if (!page)
        page = new SectionPlaceholderPage(section, m_pageHost);
    m_page = page;
    m_pageHost->layout()->addWidget(page);
    page->show();
    m_corners->raise();
}

// Closing deletes the assistant and the QPointer clears itself, so the next opening builds a new
// one. Opening while it is already there keeps the existing widget, and parts that supply none
// leave the view unchanged.
void MainAppView::showAssistant(bool open)
{
    if (!open) {
        delete m_assistant.data();
        return;
    }
    if (m_assistant)
        return;
    m_assistant = m_parts->assistant(m_navigator, this);
    if (!m_assistant)
        return;
    placeAssistant();
    m_assistant->show();
    m_assistant->raise();
    // Comes after the assistant's own raise(), which would otherwise leave it covering the toasts.
    m_toasts->raise();
}

void MainAppView::placeAssistant()
{
    if (!m_assistant)
        return;
    // The wanted size is cut to the view's. In a 900 by 620 view, a hint of 400 by 700 becomes 400
    // by 620, placed at x 500, y 0 left to right and at x 0 right to left.
    const QSize size = m_assistant->sizeHint().boundedTo(this->size());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_assistant->setGeometry(rtl ? 0 : width() - size.width(), height() - size.height(), size.width(), size.height());
}

void MainAppView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_toasts->setGeometry(rect());
    m_toasts->raise();
    // Moves the assistant without changing the stacking, so the toasts stay on top.
    placeAssistant();
}

void MainAppView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QVTheme(QVTheme::schemeOf(this)).windowBackground());
}
