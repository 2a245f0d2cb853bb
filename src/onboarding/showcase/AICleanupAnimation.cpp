/*
 * Paints a looping demonstration: a row of application chips above a panel that sets a spoken line
 * over its written form. The ticker merely asks for repaints; paintEvent works out the whole
 * picture from the clock through lookAt, so a late or skipped tick costs smoothness but never the
 * place in the loop. Switching the cleanup only fades the widget's opacity and leaves the cycle
 * running. The size methods add up the same paddings and fonts that the painting uses, so both
 * must change together.
 */
#include "onboarding/showcase/AICleanupAnimation.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"
#include "onboarding/showcase/ShowcaseImages.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QTimeZone>

#include <cmath>

namespace {
constexpr double padX = 20, padY = 18, rowToPanel = 16, chipGap = 8, chipIcon = 18, chipPadX = 10, chipPadY = 6;
constexpr double panelPad = 16, panelGap = 10, writtenMinHeight = 62;

const QDateTime& referenceDate()
{
    // A fixed origin in UTC ties the choice of example to the clock's date and not to when the
    // widget was made, so the first example shown can be any of the four.
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

QFont chipFont(bool current)
{
    return KitPaint::systemFont(12, current ? QFont::DemiBold : QFont::Normal);
}
QFont saidFont()
{
    return KitPaint::monospacedFont(12.5, QFont::Normal);
}
QFont writtenFont(bool monospaced)
{
    return monospaced ? KitPaint::monospacedFont(14, QFont::Medium) : KitPaint::systemFont(14, QFont::Medium);
}

// The desktop's terminal icon, where its icon theme has one.
std::optional<QImage> terminalIcon()
{
    // Looked up once per process, and a missing icon is remembered as well, so a later change of
    // icon theme is not picked up.
    static const std::optional<QImage> image = []() -> std::optional<QImage> {
        const QIcon icon = QIcon::fromTheme(QStringLiteral("utilities-terminal"));
        if (icon.isNull())
            return std::nullopt;
        const QImage pixels = icon.pixmap(QSize(36, 36)).toImage();
        return pixels.isNull() ? std::nullopt : std::optional<QImage>(pixels);
    }();
    return image;
}

void drawPlaceholder(QPainter& painter, const QRectF& box, const QColor& color)
{
    painter.save();
    QPen pen(color, 1.2);
    // Dashes are measured in pen widths: 2 at a width of 1.2 makes strokes and gaps of 2.4. The
    // 1.5 inset below keeps the stroke inside the box.
    pen.setDashPattern({ 2, 2 });
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    painter.restore();
}
} // namespace

AICleanupAnimation::AICleanupAnimation(bool enabled, QWidget* parent, Clock& clock, Scheduler& scheduler)
    : QWidget(parent)
    , m_clock(clock)
    , m_start(clock.now())
    , m_enabled(enabled)
    , m_ticker(new Showcase::VisibleTicker(this, clock, scheduler, [this] { update(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_ticker->setEnabled(!Showcase::uiShotsActive());
    // The texts decide both the wrapped height and the minimum width, so a new language needs a
    // new layout as well as a repaint.
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QList<AICleanupAnimation::Example> AICleanupAnimation::examples()
{
    // Built anew at each call so that the texts follow the current language. The count must stay
    // equal to the 4 in exampleIndex, whose result indexes this list. The last entry has no dock
    // image, which makes iconOf turn to the desktop's icon theme, and its command is the same
    // before and after.
    return {
        { QStringLiteral("Gmail"), QStringLiteral("dock-gmail"),
            translate(QStringLiteral("ciao senvi ci vediamo domani alle tre per la demo"),
                QStringLiteral("hi senvi see you tomorrow at three for the demo")),
            translate(QStringLiteral("Ciao Senvi,\n\nci vediamo domani alle 15 per la demo."),
                QStringLiteral("Hi Senvi,\n\nsee you tomorrow at 3 PM for the demo.")) },
        { QStringLiteral("WhatsApp"), QStringLiteral("dock-whatsapp"),
            translate(QStringLiteral("arrivo tra cinque minuti tienimi il posto"),
                QStringLiteral("be there in five minutes save me a seat")),
            translate(QStringLiteral("Arrivo tra 5 minuti, tienimi il posto!"),
                QStringLiteral("Be there in 5 minutes, save me a seat!")) },
        { translate(QStringLiteral("Note"), QStringLiteral("Notes")), QStringLiteral("dock-notes"),
            translate(QStringLiteral("domani devo chiamare senvi per la demo"),
                QStringLiteral("tomorrow i need to call senvi about the demo")),
            translate(QStringLiteral("Domani devo chiamare Senvi per la demo."),
                QStringLiteral("Tomorrow I need to call Senvi about the demo.")) },
        { translate(QStringLiteral("Terminale"), QStringLiteral("Terminal")), {},
            QStringLiteral("git push origin main"), QStringLiteral("git push origin main") },
    };
}

std::optional<QImage> AICleanupAnimation::iconOf(const Example& example)
{
    return example.dockImage.isEmpty() ? terminalIcon() : ShowcaseImages::dockImage(example.dockImage);
}

int AICleanupAnimation::exampleIndex(const QDateTime& entry)
{
    const double seconds = double(referenceDate().msecsTo(entry)) / 1000.0;
    const auto n = qint64(std::floor(seconds / period));
    // The second modulo keeps dates before the origin in range: n = -1 leaves -1, then 3, while n
    // = 5 gives 1.
    return int(((n % 4) + 4) % 4);
}

AICleanupAnimation::Look AICleanupAnimation::lookAt(
    const QDateTime& start, const QDateTime& now, bool enabled, const std::optional<QDateTime>& enabledSince)
{
    Look look;
    // A clock set back to before the start counts as no time elapsed, which holds the first entry.
    const double elapsed = std::max(0.0, double(start.msecsTo(now)) / 1000.0);
    const auto entries = qint64(std::floor(elapsed / period));
    // The moment the current example came in: after 2.5 periods entries is 2, so it lies two
    // periods after the start and half a period ago.
    const QDateTime entry = start.addMSecs(qint64(std::llround(double(entries) * period * 1000)));
    look.index = exampleIndex(entry);
    // The first entry shows at once; each later one cross-fades in.
    if (entries > 0) {
        const double since = double(entry.msecsTo(now)) / 1000.0;
        const double x = since / crossfadeLength;
        if (x < 1) {
            look.crossfade = Showcase::easeInOutCubic(x);
            // One period back names the example being replaced; index 0 fades from index 3.
            // Outside the fade previous stays empty, and the painting then draws a single example.
            look.previous = exampleIndex(entry.addMSecs(-qint64(period * 1000)));
        }
    }
    const double target = enabled ? 1.0 : dimmedOpacity;
    if (enabledSince) {
        const double x = double(enabledSince->msecsTo(now)) / 1000.0 / dimLength;
        // The fade sets out from the opposite end state. Before the first switch there is no time
        // to count from, so the target opacity applies at once.
        const double from = enabled ? dimmedOpacity : 1.0;
        look.opacity = from + (target - from) * Showcase::easeInOutCubic(x);
    } else {
        look.opacity = target;
    }
    return look;
}

void AICleanupAnimation::setCleanupEnabled(bool enabled)
{
    // Setting the same value again must not renew m_enabledSince, which would replay the fade.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_enabledSince = m_clock.now();
    update();
}

AICleanupAnimation::Look AICleanupAnimation::currentLook() const
{
    return lookAt(m_start, m_clock.now(), m_enabled, m_enabledSince);
}

double AICleanupAnimation::panelHeight(double width) const
{
    // The room for text inside both margins: a width of 520 leaves 520 - 40 - 32 = 448. The floor
    // of 40 keeps the wrapping box from becoming empty or negative in a very narrow widget.
    const double inner = std::max(40.0, width - 2 * padX - 2 * panelPad);
    double written = writtenMinHeight;
    // The tallest text of all examples sets the height, each measured in the font it is drawn
    // with, so the panel doesn't jump as the examples change.
    for (const Example& e : examples()) {
        const QRectF box = QFontMetricsF(writtenFont(writtenIsMonospaced(e)))
                               .boundingRect(QRectF(0, 0, inner, 2000), Qt::TextWordWrap, e.written);
        written = std::max(written, std::ceil(box.height()));
    }
    const double said = QFontMetricsF(saidFont()).height();
    return panelPad * 2 + said + panelGap + 12 + panelGap + written;
}

int AICleanupAnimation::heightForWidth(int width) const
{
    // Must match chipHeight in paintEvent. With text no taller than the icon the chips take 12 +
    // 18 = 30, and the total is 36 + 30 + 16 = 82 plus the panel.
    const double chips = chipPadY * 2 + std::max(chipIcon, QFontMetricsF(chipFont(true)).height());
    return int(std::ceil(padY * 2 + chips + rowToPanel + panelHeight(width)));
}

QSize AICleanupAnimation::sizeHint() const
{
    return QSize(520, heightForWidth(520));
}

QSize AICleanupAnimation::minimumSizeHint() const
{
    const QList<Example> list = examples();
    double row = 2 * padX + chipGap * std::max<qsizetype>(0, list.size() - 1);
    // Each name is measured in the heavier font of the current chip, so the row still fits
    // whichever one is current. Four chips need 40 + 24 + 4 × 45 = 244 plus the widths of their
    // names.
    for (const Example& example : list)
        row += chipPadX * 2 + chipIcon + 6 + QFontMetricsF(chipFont(true)).horizontalAdvance(example.app) + 1;
    const int width = int(std::ceil(row));
    return QSize(width, heightForWidth(width));
}

void AICleanupAnimation::paintPanel(
    QPainter& painter, const QRectF& panel, const Example& example, double opacity) const
{
    const QVTheme theme(QVTheme::schemeOf(this));
    painter.save();
    // Multiplied, not replaced, so that the cross-fade adds to the dimming already set on the
    // painter.
    painter.setOpacity(painter.opacity() * opacity);
    double y = panel.top() + panelPad;
    const double x = panel.left() + panelPad;
    const double inner = panel.width() - 2 * panelPad;
    const QFontMetricsF said(saidFont());
    painter.setFont(saidFont());
    painter.setPen(theme.textAt(0.64));
    // Cut to one line because panelHeight reserves just one for it; the point given to drawText is
    // the baseline, hence the ascent.
    painter.drawText(QPointF(x, y + said.ascent()), said.elidedText(example.said, Qt::ElideRight, inner));
    y += said.height() + panelGap;
    // The arrow: the secondary colour at 70 % again.
    painter.save();
    painter.translate(x, y);
    QPen pen(theme.textAt(0.64 * 0.7), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawLine(QPointF(5.5, 0.5), QPointF(5.5, 11));
    painter.drawPolyline(QPolygonF({ QPointF(1.5, 7), QPointF(5.5, 11), QPointF(9.5, 7) }));
    painter.restore();
    // The arrow above is drawn in its own coordinates, within the 12 units that panelHeight counts
    // for it.
    y += 12 + panelGap;
    painter.setFont(writtenFont(writtenIsMonospaced(example)));
    painter.setPen(theme.text());
    painter.drawText(QRectF(x, y, inner, panel.bottom() - panelPad - y),
        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, example.written);
    painter.restore();
}

void AICleanupAnimation::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    const Look look = currentLook();
    const QList<Example> list = examples();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(look.opacity);

    // The chip row.
    double x = padX;
    const double chipHeight = chipPadY * 2 + std::max(chipIcon, QFontMetricsF(chipFont(true)).height());
    for (int i = 0; i < list.size(); ++i) {
        const bool current = i == look.index;
        const QFont font = chipFont(current);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(list[i].app);
        const QRectF chip(x, padY, chipPadX * 2 + chipIcon + 6 + textWidth, chipHeight);
        if (current)
            KitPaint::fillAndStroke(painter, KitPaint::capsule(chip), theme.settingsFieldColor(), theme.divider(), 1);
        const QRectF iconBox(chip.left() + chipPadX, chip.center().y() - chipIcon / 2, chipIcon, chipIcon);
        if (const auto image = iconOf(list[i]); image && !image->isNull()) {
            // The image keeps its proportions and is centred: one of 36 × 18 is drawn as 18 × 9.
            const QSizeF fitted = QSizeF(image->size()).scaled(iconBox.size(), Qt::KeepAspectRatio);
            painter.drawImage(
                QRectF(iconBox.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *image);
        } else {
            drawPlaceholder(painter, iconBox, theme.textAt(0.64));
        }
        painter.setFont(font);
        painter.setPen(current ? theme.text() : theme.textAt(0.64));
        painter.drawText(QRectF(iconBox.right() + 6, chip.top(), textWidth + 1, chip.height()),
            Qt::AlignVCenter | Qt::AlignLeft, list[i].app);
        // The next chip follows the real width of this one, so the chips shift slightly when the
        // heavier font moves on.
        x = chip.right() + chipGap;
    }

    // The example panel, cross-fading between examples.
    const double top = padY + chipHeight + rowToPanel;
    const QRectF panel(padX, top, width() - 2 * padX, panelHeight(width()));
    // The half-pixel inset centres the 1-wide outline on pixels, which keeps it sharp. The frame
    // is drawn once, outside the cross-fade, so only the texts blend.
    KitPaint::fillAndStroke(painter, KitPaint::rounded(panel.adjusted(0.5, 0.5, -0.5, -0.5), 12),
        theme.settingsCardColor(), theme.divider(), 1);
    if (look.previous)
        paintPanel(painter, panel, list[*look.previous], 1 - look.crossfade);
    paintPanel(painter, panel, list[look.index], look.crossfade);
}
