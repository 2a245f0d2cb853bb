/*
 * Shows a guide card over a host window and copies a connection prompt to the clipboard. The
 * presenter owns the state: which assistant is shown, how often the prompt was copied, and weak
 * pointers to the host and the overlay. Buttons, Escape and backdrop clicks become signals of the
 * overlay, which the presenter answers by closing or copying again. An event filter on the host
 * keeps the overlay at the window's size and ends the guide when the window closes or hides. Each
 * change of state finishes with changed(), emitted after the fields are up to date.
 */
#include "mcpguide/MCPConnectGuide.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "mcpguide/MCPGuideLook.h"
#include "platform/Clipboard.h"
#include "platform/Log.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"
#include "uikit/ResourceBundle.h"
#include "uikit/SlimScroller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QShortcut>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using ConnectorsClient::MCPConnectKind;
using namespace MCPGuideLook;

// ---- the card ----

namespace {

constexpr int kCardWidth = 604;

// Paints through a function given at construction. The scheme is looked up at each paint and
// passed in, so these parts follow a switch between light and dark without being rebuilt.
class Painted final : public QWidget {
public:
    using Fn = std::function<void(QPainter&, const QRectF&, bool dark)>;
    Painted(Fn fn, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_fn(std::move(fn))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_fn(p, QRectF(rect()), QVTheme(QVTheme::schemeOf(this)).isDark());
    }

private:
    Fn m_fn;
};

class CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setToolTip(translate(QStringLiteral("Chiudi (Esc)"), QStringLiteral("Close (Esc)")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        p.setPen(Qt::NoPen);
        p.setBrush(cardColor(theme.isDark()));
        p.drawEllipse(QRectF(rect()));
        KitPaint::symbol(p, QStringLiteral("xmark"), QRectF(rect()).center(), 11, theme.textAt(0.64), 0.8);
    }
};

// Wrapping is on for every label made here, so a long assistant name or translation grows
// downwards instead of widening the card. No colour is set, because the overlay assigns it while
// painting.
QLabel* label(const QString& s, const QFont& f, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    l->setFont(f);
    l->setWordWrap(true);
    return l;
}

} // namespace

namespace {

// The assistant's icon, the title and what to do, the "Copied!" badge and the close button.
QHBoxLayout* cardHeader(MCPConnectKind kind, MCPConnectGuideOverlay& overlay, QWidget* card)
{
    const QString name = MCPConnectKinds::displayName(kind);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // Without an image for this assistant the header simply starts with the titles. The lambda
    // holds its own copy of the image, since it paints long after this function has returned.
    if (const auto image = ResourceBundle::shared().dockIcon(MCPConnectKinds::iconName(kind))) {
        auto* icon = new Painted([img = *image](QPainter& p, const QRectF& r, bool) { p.drawImage(r, img); }, card);
        icon->setFixedSize(30, 30);
        header->addWidget(icon);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* title
        = label(translate(QStringLiteral("Collega Quenvale a ") + name, QStringLiteral("Connect Quenvale to ") + name),
            displayTitleFont(22), card);
    QLabel* subtitle = label(translate(QStringLiteral("Apri ") + name + QStringLiteral(", incolla con Ctrl+V e invia: ")
                                     + name + QStringLiteral(" ti guida nel collegamento."),
                                 QStringLiteral("Open ") + name + QStringLiteral(", paste with Ctrl+V and send: ")
                                     + name + QStringLiteral(" walks you through connecting.")),
        font(12), card);
    // Texts follow the scheme they are shown in.
    title->setProperty("qvInk", 1.0);
    // The overlay's paintEvent() reads this property as the opacity of the text colour. A label
    // without it, such as the heading over the prompt, gets 0.4.
    subtitle->setProperty("qvInk", 0.64);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    auto* badge = new Painted(
        [](QPainter& p, const QRectF& r, bool dark) {
            const QColor success = QVTheme(dark ? ColorScheme::dark : ColorScheme::light).success();
            p.fillPath(KitPaint::capsule(r), KitPaint::withOpacity(success, 0.13));
            KitPaint::symbol(p, QStringLiteral("checkmark"), QPointF(r.left() + 15, r.center().y()), 10, success, 0.8);
            text(p, r.adjusted(25, 0, 0, 0), translate(QStringLiteral("Copiato!"), QStringLiteral("Copied!")),
                font(12, QFont::DemiBold), success, Qt::AlignLeft | Qt::AlignVCenter);
        },
        card);
    // The 36 beyond the text's width is the 25 that the painter leaves on the left for the check
    // mark, plus 11 on the right. It must be measured with the font and the translation that are
    // drawn, or the word would be cut.
    badge->setFixedSize(QFontMetrics(font(12, QFont::DemiBold))
                            .horizontalAdvance(translate(QStringLiteral("Copiato!"), QStringLiteral("Copied!")))
            + 36,
        24);
    header->addWidget(badge);
    auto* close = new CloseButton(card);
    // Signal connected to signal: a click is only passed on as the overlay's request, and whoever
    // listens there decides to close.
    QObject::connect(close, &QAbstractButton::clicked, &overlay, &MCPConnectGuideOverlay::dismissRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    return header;
}

// The prompt on the clipboard, in a box that scrolls.
QVBoxLayout* promptOf(MCPConnectKind kind, QWidget* card)
{
    auto* promptBlock = new QVBoxLayout;
    promptBlock->setSpacing(6);
    promptBlock->addWidget(
        label(translate(QStringLiteral("Il prompt negli appunti"), QStringLiteral("The prompt on your clipboard")),
            font(11, QFont::DemiBold), card));
    auto* scroll = new QScrollArea(card);
    // A fixed height keeps the card's size independent of the prompt's length; a longer prompt
    // scrolls inside.
    scroll->setFixedHeight(76);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* promptBox = new Painted(
        [](QPainter& p, const QRectF& r, bool dark) { p.fillPath(KitPaint::rounded(r, 10), cardColor(dark)); });
    auto* promptLayout = new QVBoxLayout(promptBox);
    promptLayout->setContentsMargins(10, 10, 10, 10);
    // Built by the same call as in the presenter's copyPrompt(), so the text shown matches the
    // text copied. Both places must change together. The label is not rebuilt if the language
    // changes while the card is open.
    QLabel* prompt
        = label(MCPConnectKinds::connectPrompt(kind, L10nState::shared().lang(), MCPConnectKinds::serverAddress()),
            KitPaint::monospacedFont(11, QFont::Normal), promptBox);
    prompt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prompt->setProperty("qvInk", 0.64);
    promptLayout->addWidget(prompt);
    scroll->setWidget(promptBox);
    // setWidget() switches the content's background fill on, so this has to come after it.
    // Otherwise a plain rectangle would show behind the rounded corners.
    promptBox->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    promptBlock->addWidget(scroll);
    return promptBlock;
}

// "Copy again" and "Open" the assistant.
QHBoxLayout* cardButtons(MCPConnectKind kind, MCPConnectGuideOverlay& overlay)
{
    const QString name = MCPConnectKinds::displayName(kind);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* again = new QVButton(
        translate(QStringLiteral("Copia di nuovo"), QStringLiteral("Copy again")), { ButtonLook::Style::soft });
    // The lambda holds a bare pointer to the overlay, which is valid as long as the card lives
    // inside that overlay.
    again->setAction([overlay = &overlay] { Q_EMIT overlay->copyAgainRequested(); });
    auto* open = new QVButton(
        translate(QStringLiteral("Apri ") + name, QStringLiteral("Open ") + name), { ButtonLook::Style::dark });
    // Opening the assistant sends no request to the overlay, so the guide stays up with its
    // prompt.
    open->setAction([kind] { MCPConnectKinds::openAssistant(kind); });
    buttons->addWidget(again);
    buttons->addWidget(open);
    return buttons;
}

} // namespace

// The overlay is used only as the target of the card's requests, while the parent decides who
// deletes the card. The two differ: the overlay passes its inner stage as the parent.
QWidget* makeMCPConnectGuideCard(MCPConnectKind kind, MCPConnectGuideOverlay& overlay, QWidget* parent)
{
    auto* card = new Painted(
        [](QPainter& p, const QRectF& r, bool dark) {
            // A pen 1 wide is centred on its path, so the inset of half a pixel keeps the outline
            // inside the widget. On the 604 wide card the path runs from 0.5 to 603.5.
            const QPainterPath shape = KitPaint::rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 22);
            p.fillPath(shape, windowColor(dark));
            p.setPen(QPen(QVTheme(dark ? ColorScheme::dark : ColorScheme::light).divider(), 1));
            p.drawPath(shape);
        },
        parent);
    card->setFixedWidth(kCardWidth);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    column->addLayout(cardHeader(kind, overlay, card));
    column->addWidget(new MCPDesktopAnimation(kind, card), 0, Qt::AlignHCenter);
    column->addLayout(promptOf(kind, card));
    column->addLayout(cardButtons(kind, overlay));
    return card;
}

MCPConnectGuideOverlay::MCPConnectGuideOverlay(MCPConnectKind kind, QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // The card stands centred on the backdrop; in a window shorter or narrower than the card (a small screen, a
    // large scale) it scrolls, its buttons in reach.
    auto* stage = new QWidget;
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    // The overlay is still under construction here. That works because the card only connects to
    // it and stores its address, without calling cardRect() or anything else that needs m_card.
    m_card = makeMCPConnectGuideCard(kind, *this, stage);
    layout->addWidget(m_card, 0, Qt::AlignCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(stage);
    // The backdrop and the card's shadow are this widget's painting, seen through the area.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Needed after setWidget(), which turns the fill on; a filled stage would cover the backdrop
    // and the shadow.
    stage->setAutoFillBackground(false);
    keepSlimScroller(m_scroll);
    // The shadow is painted by this widget at the card's present position. Scrolling moves the
    // card but does not itself repaint the overlay, so without this the shadow would stay behind.
    for (QScrollBar* bar : { m_scroll->verticalScrollBar(), m_scroll->horizontalScrollBar() })
        connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    if (parent)
        setGeometry(parent->rect());
    // Escape anywhere in the host window closes the guide and goes no further.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The window context makes the shortcut work wherever the focus is in the host window, so the
    // overlay need not take the focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &MCPConnectGuideOverlay::dismissRequested);
}

// The card's place in overlay coordinates, with the scroll offset included: a card at the top of
// the stage, scrolled by 40, gives a y of -40. Both the shadow and the click test depend on this.
QRect MCPConnectGuideOverlay::cardRect() const
{
    return { m_card->mapTo(this, QPoint(0, 0)), m_card->size() };
}

SlotInventory MCPConnectGuideOverlay::slotInventory() const
{
    // isSignalConnected() is a protected member of QObject, so the check has to be made inside the
    // class.
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("MCPConnectGuideOverlay")
        .slot("dismissRequested", heard(&MCPConnectGuideOverlay::dismissRequested))
        .slot("copyAgainRequested", heard(&MCPConnectGuideOverlay::copyAgainRequested));
}

void MCPConnectGuideOverlay::resizeEvent(QResizeEvent*)
{
    // The scroll area is not in a layout, so it is sized by hand; its resizable stage follows and
    // centres the card anew.
    m_scroll->setGeometry(rect());
}

void MCPConnectGuideOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = QVTheme(QVTheme::schemeOf(this)).isDark();
    p.fillRect(rect(), rgb(0, 0, 0, 0.32));
    // The radius of 22 repeats the card's own corner radius, so the shadow follows its outline. It
    // is drawn before the child widgets, which then cover its middle.
    KitPaint::shadow(p, KitPaint::rounded(QRectF(cardRect()), 22), rgb(0, 0, 0, dark ? 0.5 : 0.22), 30, QPointF(0, 16));
    // The labels take the scheme's text colour here, where the scheme is known.
    const QVTheme theme(QVTheme::schemeOf(this));
    for (QLabel* l : m_card->findChildren<QLabel*>()) {
        QPalette palette = l->palette();
        const double ink = l->property("qvInk").isValid() ? l->property("qvInk").toDouble() : 0.4;
        palette.setColor(QPalette::WindowText, theme.textAt(ink));
        // Setting a palette causes a new repaint, so doing it at every paint would keep the
        // overlay repainting. It is set only when the colour really differs, which lets the
        // painting come to rest after a change of scheme.
        if (l->palette().color(QPalette::WindowText) != palette.color(QPalette::WindowText))
            l->setPalette(palette);
    }
}

// Presses that the card's children do not accept travel up to this widget as well, so the position
// is checked: without it, a click on an empty part of the card would close the guide.
void MCPConnectGuideOverlay::mousePressEvent(QMouseEvent* event)
{
    if (!cardRect().contains(event->position().toPoint()))
        Q_EMIT dismissRequested();
}

// ---- the presenter ----

MCPGuidePresenter::MCPGuidePresenter(std::shared_ptr<Clipboard> clipboard, QObject* parent)
    : QObject(parent)
    , m_clipboard(std::move(clipboard))
{
    // Replacing a null pointer here lets copyPrompt() use the clipboard without a check.
    if (!m_clipboard) {
        qv::log(QStringLiteral("guida MCP: senza appunti, il prompt non viene copiato"));
        m_clipboard = Clipboard::makeNull();
    }
}

void MCPGuidePresenter::copyPrompt(MCPConnectKind kind)
{
    const QString prompt
        = MCPConnectKinds::connectPrompt(kind, L10nState::shared().lang(), MCPConnectKinds::serverAddress());
    m_clipboard->setText(prompt);
    // Counts each copy, even when the text is the same, so a listener to changed() can tell a
    // repeated copy from another change. It also rises with the null clipboard.
    ++m_copyTick;
}

// Copying does not depend on a window: without a host or an active window the prompt is still
// copied, the kind is set and changed() is emitted, but no overlay is made. Calling it again for
// the same window replaces only the overlay and keeps the event filter.
void MCPGuidePresenter::present(MCPConnectKind kind, QWidget* host)
{
    copyPrompt(kind);
    m_kind = kind;
    QWidget* window = host ? host->window() : QApplication::activeWindow();
    // Moving to another window first takes the filter off the former one, so the presenter watches
    // one host at a time. teardown() leaves m_kind alone, so the kind set above survives.
    if (window != m_host.data()) {
        teardown();
        m_host = window;
        if (window)
            window->installEventFilter(this);
    }
    // Removes the former overlay when the host stays the same. After a teardown the pointer is
    // already null, and deleting null does nothing.
    delete m_overlay.data();
    if (m_host) {
        auto* overlay = new MCPConnectGuideOverlay(kind, m_host);
        connect(overlay, &MCPConnectGuideOverlay::dismissRequested, this, &MCPGuidePresenter::dismiss);
        connect(overlay, &MCPConnectGuideOverlay::copyAgainRequested, this, &MCPGuidePresenter::copyAgain);
        m_overlay = overlay;
        m_overlay->show();
        m_overlay->raise();
    }
    Q_EMIT changed();
}

void MCPGuidePresenter::dismiss()
{
    // Cleared before changed() is emitted, so a listener that reads kind() finds no guide.
    m_kind.reset();
    teardown();
    Q_EMIT changed();
}

void MCPGuidePresenter::copyAgain()
{
    // A request that arrives after the guide was dismissed copies nothing and announces nothing.
    if (!m_kind)
        return;
    copyPrompt(*m_kind);
    Q_EMIT changed();
}

void MCPGuidePresenter::teardown()
{
    // Deletion is deferred because dismiss() usually runs inside a signal of this very overlay or
    // of its close button; deleting it at once would destroy the sender in the middle of its own
    // call. Clearing the pointer afterwards makes a second call harmless.
    if (m_overlay)
        m_overlay->deleteLater();
    m_overlay.clear();
    if (m_host)
        m_host->removeEventFilter(this);
    m_host.clear();
}

bool MCPGuidePresenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host.data() && m_kind) {
        // Both events lead to the same end. The first clears m_kind and removes the filter, so a
        // Hide that follows a Close does not announce the change twice.
        if (event->type() == QEvent::Close || event->type() == QEvent::Hide) {
            m_kind.reset();
            teardown();
            Q_EMIT changed();
        }
        // The overlay is a plain child outside the host's layouts, so it has to be given each new
        // size here.
        if (event->type() == QEvent::Resize && m_overlay)
            m_overlay->setGeometry(m_host->rect());
    }
    // The event is only observed: the base class returns false, and the host goes on to handle it
    // as usual.
    return QObject::eventFilter(watched, event);
}
