/*
 * Shows a sidebar of entries on the left and one live panel on a plain backdrop on the right. The
 * selected id and the dark flag decide what is staged: select and setDark store the new value,
 * then throw the panel away and build another instead of updating it. The static functions supply
 * the entries, the panel for an entry and the backdrop colour without needing a gallery. The
 * constructor has to create the row layout before it first calls rebuildSidebar, and a panel has
 * to have its size before placePanel can centre it.
 */
#include "onboarding/PanelsGallery.h"

#include "core/SettingsKeys.h"

#include "agent/hud/AgentHUDGlass.h"
#include "agent/hud/AgentHUDView.h"
#include "agent/hud/QVHintKind.h"
#include "agent/hud/SignedOutCard.h"
#include "core/Localization.h"
#include "mainwindow/WhatsNewPanel.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"
#include "uikit/QVToggle.h"
#include "uikit/QVToggleStyle.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int sidebarWidth = 250;

// The card is put straight into its expanded state with its answers at full alpha; nothing here
// drives an opening, so these values stay as set.
QWidget* hintCard(const UserDefaults& defaults, const QVHintKind& kind)
{
    auto* view = new AgentHUDView(defaults, AgentHUDView::Style::offscreen);
    view->setRender(kind.render());
    view->setExpanded(true);
    view->setAnswersAlpha(1);
    return view;
}

// The automatic look stands for the desktop's material, which is dark on a dark stage; a look the user
// picked stays as picked.
AgentHUDGlass stageGlass(bool dark, const UserDefaults& defaults)
{
    // Lower-casing makes "Scuro" and "scuro" the same choice. Any text other than the three names
    // counts as automatic.
    const QString look = readSetting(defaults, SettingsKeys::agentHUDGlass).toLower();
    const bool automatic
        = look != QLatin1String("scuro") && look != QLatin1String("chiaro") && look != QLatin1String("tinto");
    // The preset needs both conditions: an automatic look on a light stage still goes through
    // current(), and so does "chiaro" on a dark one.
    return dark && automatic ? AgentHUDGlass::preset(0) : AgentHUDGlass::current(defaults);
}

// One sidebar row: title and size line on the selection highlight. A title longer than the row wraps
// onto more lines and the row grows with it, so no title is cut.
class GalleryRow final : public QAbstractButton {
public:
    GalleryRow(QString title, QString size, bool selected, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_title(std::move(title))
        , m_size(std::move(size))
        , m_selected(selected)
    {
        // The height-for-width flag makes the layout ask heightForWidth for the row's height at
        // its real width, which is what lets a wrapped title push the next rows down.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setCursor(Qt::PointingHandCursor);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // 8 above, the title, a gap of 2, 14 for the size line and 8 below, so a one-line title at the
    // minimum of 17 gives a row of 49. paintEvent places its text with the same numbers, so the
    // two change together.
    [[nodiscard]] int heightForWidth(int width) const override { return 8 + titleHeight(width) + 2 + 14 + 8; }
    [[nodiscard]] QSize sizeHint() const override { return { sidebarWidth, heightForWidth(sidebarWidth) }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor text = palette().color(QPalette::WindowText);
        if (m_selected)
            p.fillPath(KitPaint::rounded(QRectF(rect()), 8),
                KitPaint::withOpacity(palette().color(QPalette::Highlight), 0.10));
        p.setPen(text);
        p.setFont(titleFont());
        const int title = titleHeight(width());
        p.drawText(QRectF(12, 8, width() - 24, title), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_title);
        p.setPen(KitPaint::withOpacity(text, 0.5));
        p.setFont(KitPaint::systemFont(11));
        p.drawText(QRectF(12, 8 + title + 2, width() - 24, 14), Qt::AlignLeft | Qt::AlignVCenter, m_size);
    }

private:
    // Measuring and painting both take the font from here. The selected row's heavier title can
    // wrap earlier than the normal one, and its height is then measured with that same weight.
    [[nodiscard]] QFont titleFont() const { return KitPaint::systemFont(13, m_selected ? QFont::DemiBold : QFont::Normal); }
    [[nodiscard]] int titleHeight(int width) const
    {
        // The 24 are the 12 that paintEvent leaves free on each side: a row 230 wide wraps its
        // title at 206. The floor of 1 keeps a very narrow row from asking for an empty or
        // negative box, and 1000 is only height to wrap into.
        const QRectF box = QFontMetricsF(titleFont())
                               .boundingRect(QRectF(0, 0, std::max(width - 24, 1), 1000), Qt::TextWordWrap, m_title);
        return std::max(17, int(std::ceil(box.height())));
    }

    QString m_title;
    QString m_size;
    bool m_selected;
};
} // namespace

// The order matters, since the first entry is the fallback of selectedEntry. The hint cards take
// their size from SignedOutCard, while the last entry has a fixed size and no hint, which is how
// makePanel tells it apart.
QList<QVPanelsPreview::Entry> QVPanelsPreview::entries(const UserDefaults& defaults)
{
    const QSizeF hint = SignedOutCard::measureCard(defaults);
    return {
        { QStringLiteral("hint-pronto"),
            translate(QStringLiteral("Avviso — sei pronto (fine onboarding)"), QStringLiteral("Hint — ready")), hint,
            QVHintKind::pronto() },
        { QStringLiteral("hint-benvenuto"),
            translate(QStringLiteral("Avviso — benvenuto"), QStringLiteral("Hint — welcome")),
            SignedOutCard::measureCard(defaults), QVHintKind::benvenuto() },
        { QStringLiteral("hint-disconnesso"),
            translate(QStringLiteral("Avviso — disconnesso"), QStringLiteral("Hint — signed out")),
            SignedOutCard::measureCard(defaults), QVHintKind::signedOut(true) },
        { QStringLiteral("whats-new"), translate(QStringLiteral("Novità (changelog)"), QStringLiteral("What's new")),
            QSizeF(380, 480), std::nullopt },
    };
}

QWidget* QVPanelsPreview::makePanel(
    const UserDefaults& defaults, const Entry& entry, std::shared_ptr<const NotchedScreen> screens)
{
    // A hint card makes no use of screens; they are handed on only to the what's-new panel.
    if (entry.hint)
        return hintCard(defaults, *entry.hint);
    return new WhatsNewPanel(std::move(screens));
}

QVPanelsPreview::Entry QVPanelsPreview::selectedEntry(const UserDefaults& defaults, const QString& selection)
{
    const QList<Entry> all = entries(defaults);
    for (const Entry& entry : all)
        if (entry.id == selection)
            return entry;
    // The list holds four entries whatever the settings, so there is a first one to return. The
    // sidebar compares ids with the selection itself, so an unknown id stages the first panel with
    // no row highlighted.
    return all.first();
}

QString QVPanelsPreview::sizeLine(QSizeF size)
{
    return QStringLiteral("%1×%2").arg(qint64(std::trunc(size.width()))).arg(qint64(std::trunc(size.height())));
}

QColor QVPanelsPreview::backdrop(bool dark)
{
    return dark ? QColor(42, 43, 46) : QColor(216, 210, 198);
}

QVPanelsPreview::QVPanelsPreview(QString selection, bool dark, const UserDefaults& defaults, Scheduler& scheduler,
    std::shared_ptr<const NotchedScreen> screens, QWidget* parent)
    : QWidget(parent)
    , m_selection(std::move(selection))
    , m_dark(dark)
    , m_defaults(defaults)
    , m_screens(std::move(screens))
{
    setFixedSize(1180, 800);
    m_sidebar = new QWidget(this);
    // Placed by hand once: the window's size was fixed just above, so height() is already the
    // final 800.
    m_sidebar->setGeometry(0, 0, sidebarWidth, height());
    m_sidebar->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_sidebar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* heading = new QLabel(translate(QStringLiteral("Riquadri"), QStringLiteral("Panels")));
    heading->setFont(KitPaint::systemFont(15, QFont::DemiBold));
    heading->setContentsMargins(16, 20, 16, 10);
    layout->addWidget(heading);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(10, 0, 10, 0);
    m_rows->setSpacing(2);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto* toggle
        = new QVToggle(translate(QStringLiteral("Scuro"), QStringLiteral("Dark")), m_dark, QVToggleStyle {}, scheduler);
    toggle->setContentsMargins(16, 14, 16, 14);
    connect(toggle, &QVToggle::toggled, this, [this](bool on) { setDark(on); });
    layout->addWidget(toggle);
    rebuildSidebar();
    rebuildStage();
}

// A row takes its selected look at construction and has no setter for it, so a change of selection
// needs new rows.
void QVPanelsPreview::rebuildSidebar()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Entry& entry : entries(m_defaults)) {
        auto* row = new GalleryRow(entry.title, sizeLine(entry.size), entry.id == m_selection);
        row->setObjectName(QStringLiteral("panel-row-") + entry.id);
        connect(row, &QAbstractButton::clicked, this, [this, id = entry.id] { select(id); });
        m_rows->addWidget(row);
    }
    // The stretch keeps the rows at the top. It is an item of the layout too, so the loop above
    // removes the previous one and stretches don't pile up.
    m_rows->addStretch(1);
}

void QVPanelsPreview::rebuildStage()
{
    // On the first call the pointer is still null, and deleting null does nothing.
    delete m_panel;
    const Entry entry = selectedEntry(m_defaults, m_selection);
    m_panel = makePanel(m_defaults, entry, m_screens);
    m_panel->setParent(this);
    QVTheme::setScheme(m_panel, m_dark ? ColorScheme::dark : ColorScheme::light);
    // Only the hint cards are AgentHUDViews; for the what's-new panel the cast gives null and no
    // glass is set.
    if (auto* card = qobject_cast<AgentHUDView*>(m_panel))
        card->setGlass(stageGlass(m_dark, m_defaults));
    m_panel->setFixedSize(entry.size.toSize());
    // For example "whats-new-d" on the dark stage and "whats-new-l" on the light one.
    m_identity = entry.id + (m_dark ? QStringLiteral("-d") : QStringLiteral("-l"));
    placePanel();
    // Giving a widget a new parent leaves it hidden, so it must be shown explicitly, here once its
    // size and place are set.
    m_panel->show();
    update();
}

void QVPanelsPreview::placePanel()
{
    // A resize can arrive before the first panel has been staged.
    if (!m_panel)
        return;
    const QRect stage(sidebarWidth, 0, width() - sidebarWidth, height());
    // The stage spans 250 to 1179 across and 0 to 799 down, so its integer centre is (714, 399),
    // and a 380 by 480 panel lands at (524, 159).
    m_panel->move(stage.center() - QPoint(m_panel->width() / 2, m_panel->height() / 2));
}

// There is no check for the same id, so choosing the current entry again stages a fresh panel.
void QVPanelsPreview::select(const QString& id)
{
    m_selection = id;
    rebuildSidebar();
    rebuildStage();
}

void QVPanelsPreview::setDark(bool dark)
{
    // Only the stage depends on the flag, so the sidebar is not rebuilt here.
    if (m_dark == dark)
        return;
    m_dark = dark;
    rebuildStage();
}

void QVPanelsPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Only the part right of the sidebar is painted; the sidebar fills its own background.
    p.fillRect(QRect(sidebarWidth, 0, width() - sidebarWidth, height()), backdrop(m_dark));
}

void QVPanelsPreview::resizeEvent(QResizeEvent*)
{
    placePanel();
}

// The gallery has no parent, so the returned pointer is the caller's to look after.
QWidget* QVPanelsPreview::openWindow(
    const UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<const NotchedScreen> screens)
{
    auto* gallery = new QVPanelsPreview(QStringLiteral("hint-pronto"), false, defaults, scheduler, std::move(screens));
    gallery->setWindowTitle(QStringLiteral("Quenvale — riquadri"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        gallery->move(screen->availableGeometry().center() - QPoint(gallery->width() / 2, gallery->height() / 2));
    gallery->show();
    gallery->raise();
    gallery->activateWindow();
    return gallery;
}
