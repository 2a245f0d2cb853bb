/*
 * Shows the release notes as a fixed-size scrolling column of cards and records that they have
 * been seen. Both constructors reach rebuild(), which turns the current entries into a fresh
 * content widget; a language change runs it again. Showing the panel leads through showEvent() to
 * markSeen(), which acts only when the panel was given defaults. The helper widgets look up the
 * theme scheme each time they paint, so they keep no colours of their own.
 */
#include "mainwindow/WhatsNewPanel.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "core/NotchedScreen.h"
#include "mainwindow/WhatsNewNotes.h"
#include "platform/UserDefaults.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// "v" and the version on the accent's pale capsule.
class VersionChip final : public QWidget {
public:
    explicit VersionChip(const QString& version)
        : m_text(QStringLiteral("v") + version)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Rounded up so a fractional text width is never cut: an advance of 30.2 plus 8 points of
        // padding on each side gives 46.2, hence 47.
        const QFontMetricsF metrics(font11());
        return QSize(int(std::ceil(metrics.horizontalAdvance(m_text) + 16)), int(std::ceil(metrics.height() + 4)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme theme(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgba8(127, 168, 204, theme.isDark() ? 0.20 : 0.16));
        painter.drawPath(KitPaint::capsule(QRectF(rect())));
        painter.setPen(theme.accent());
        painter.setFont(font11());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    // Shared by sizeHint() and paintEvent(): measuring with one font and drawing with another
    // would misfit the capsule.
    static QFont font11() { return KitPaint::systemFont(11, QFont::DemiBold); }
    QString m_text;
};

// The bullet's 5-point accent dot, 6 points down from the row's top.
class BulletDot final : public QWidget {
public:
    // The height is the 6-point drop plus the 5-point dot.
    BulletDot() { setFixedSize(5, 11); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QVTheme(QVTheme::schemeOf(this)).accent());
        painter.drawEllipse(QRectF(0, 6, 5, 5));
    }
};

// One release: the chip and the month, the title, the bullets.
class NoteCard final : public QWidget {
public:
    explicit NoteCard(const WhatsNewEntry& entry)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(new VersionChip(entry.version), 0, Qt::AlignVCenter);
        header->addWidget(
            new KitText(entry.date, KitPaint::systemFont(12), [](const QVTheme& t) { return t.textAt(0.40); }), 0,
            Qt::AlignVCenter);
        header->addStretch(1);
        column->addLayout(header);
        column->addWidget(new KitText(
            entry.title, KitPaint::systemFont(16, QFont::DemiBold), [](const QVTheme& t) { return t.text(); }, true));
        auto* bullets = new QVBoxLayout;
        bullets->setSpacing(7);
        for (const QString& bullet : entry.bullets) {
            auto* row = new QHBoxLayout;
            row->setSpacing(9);
            // Top alignment keeps the dot at the start of the bullet when its text is taller; the
            // text's stretch of 1 takes the remaining width.
            row->addWidget(new BulletDot, 0, Qt::AlignTop);
            row->addWidget(new KitText(
                               bullet, KitPaint::systemFont(13), [](const QVTheme& t) { return t.textAt(0.64); }, true),
                1);
            bullets->addLayout(row);
        }
        column->addLayout(bullets);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme theme(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 1-point stroke is centred on its path, so the half-point inset keeps it inside the
        // widget: at width 340 the path runs from 0.5 to 339.5 and the stroke from 0 to 340.
        KitPaint::fillAndStroke(painter, KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14),
            theme.surface(), theme.divider(), 1);
    }
};

} // namespace

WhatsNewPanel::WhatsNewPanel(
    UserDefaults& defaults, std::shared_ptr<const NotchedScreen> screens, std::function<void()> onSeen, QWidget* parent)
    : WhatsNewPanel(std::move(screens), parent)
{
    // Set only after the delegated constructor has already run rebuild(), which therefore must not
    // depend on these two members.
    m_defaults = &defaults;
    m_onSeen = std::move(onSeen);
}

WhatsNewPanel::WhatsNewPanel(std::shared_ptr<const NotchedScreen> screens, QWidget* parent)
    : QScrollArea(parent)
    , m_screens(screens ? std::move(screens) : std::make_shared<NullNotchedScreen>())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setFixedSize(panelWidth, panelHeight);
    // Passing this as the context ends the connection when the panel is destroyed.
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] { rebuild(); });
    rebuild();
}

void WhatsNewPanel::rebuild()
{
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    // Comes before the heading asks for its display font.
    DisplayFonts::registerDisplayFonts();
    auto* heading = new KitText(translate(QStringLiteral("Novità"), QStringLiteral("What's new")), displayTitleFont(26),
        [](const QVTheme& t) { return t.text(); });
    heading->setLetterSpacing(-0.4);
    column->addWidget(heading);
    for (const WhatsNewEntry& entry : WhatsNewNotes::whatsNewEntries(*m_screens))
        column->addWidget(new NoteCard(entry));
    column->addStretch(1);
    // The scroll area takes ownership and deletes the previous content, so a rebuild leaves no old
    // cards behind. The layout is already in place, as setWidget() requires.
    setWidget(content);
    // Must follow setWidget(), which turns background filling on; otherwise the content would
    // cover the background painted on the viewport.
    content->setAutoFillBackground(false);
}

// Counts the content's direct child widgets less the heading: three entries give four children,
// hence 3. The stretch is no widget, and those inside a card are not direct children.
int WhatsNewPanel::cardCount() const
{
    return widget() ? int(widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size()) - 1 : 0;
}

void WhatsNewPanel::markSeen()
{
    // Without defaults the callback is skipped as well.
    if (!m_defaults)
        return;
    // Stored before the callback, so a callback that reads the defaults finds the new state.
    WhatsNewNotes::markSeen(*m_defaults, *m_screens);
    if (m_onSeen)
        m_onSeen();
}

void WhatsNewPanel::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    markSeen();
}

void WhatsNewPanel::paintEvent(QPaintEvent*)
{
    // A scroll area's paint events are for its viewport, so the painter must open on that and not
    // on the panel.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QVTheme(QVTheme::schemeOf(this)).windowBackground());
}
