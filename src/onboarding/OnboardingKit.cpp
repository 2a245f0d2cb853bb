/*
 * Paints the onboarding's own controls (buttons, cards, chips, stepper, back link and waveform)
 * with QPainter, using one palette and one set of vector symbols. Each control measures its text
 * in sizeHint and draws with the same paddings in paintEvent, so the two must be changed together.
 * Clicks run the action given at construction; the selected look changes only when the owner calls
 * setSelected. Controls with a leading symbol or a direction mirror themselves when the layout
 * runs from right to left. Screenshot mode freezes the waveform so that pictures can be repeated.
 */
#include "onboarding/OnboardingKit.h"

#include "core/Localization.h"
#include "uikit/KitControl.h"
#include "uikit/KitFocus.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"
#include "uikit/ResourceBundle.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace QVOnbPalette {
QColor cream()
{
    return QColor(0xF4, 0xF0, 0xE7);
}
QColor sand()
{
    return QColor(0xEF, 0xEA, 0xDF);
}
QColor white()
{
    return Qt::white;
}
QColor paper()
{
    return QColor(0xFB, 0xF7, 0xE9);
}
QColor ink()
{
    return QColor(0x14, 0x15, 0x16);
}
// The fainter inks are the same ink made translucent, so they take on some of whatever lies
// beneath them.
QColor ink62()
{
    return KitPaint::withOpacity(ink(), 0.62);
}
QColor ink40()
{
    return KitPaint::withOpacity(ink(), 0.40);
}
QColor ink12()
{
    return KitPaint::withOpacity(ink(), 0.12);
}
QColor accent()
{
    return QColor(0x7F, 0xA8, 0xCC);
}
QColor accent16()
{
    return KitPaint::withOpacity(accent(), 0.16);
}
QColor green()
{
    return QColor(0x3F, 0xA4, 0x6A);
}
} // namespace QVOnbPalette

// Looks each name up in the bundle once and keeps the answer, a missing image included, so a
// failed lookup is not repeated. The map has no lock, so calls must stay on one thread.
std::optional<QImage> cachedOnboardingImage(const QString& name)
{
    static QMap<QString, std::optional<QImage>> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    std::optional<QImage> image = ResourceBundle::shared().onboardingImage(name);
    cache.insert(name, image);
    return image;
}

// The variable only has to exist: an empty value or 0 also turns the mode on.
bool uiShotsMode()
{
    return qEnvironmentVariableIsSet("QUENVALE_UI_SHOTS");
}

// Here the value must be exactly 1, and it is read once, so a later change of the environment has
// no effect.
bool onboardingPreviewMode()
{
    static const bool preview = qEnvironmentVariable("QUENVALE_ONBOARDING_PREVIEW") == QLatin1String("1");
    return preview;
}

namespace {
using namespace QVOnbPalette;

QFont kitFont(double points, QFont::Weight weight = QFont::Normal)
{
    return KitPaint::systemFont(points, weight);
}

QSize textSize(const QFont& f, const QString& text)
{
    return QFontMetrics(f).size(Qt::TextSingleLine, text);
}

// The kit's ring while the keyboard put the focus on the button.
void paintRing(QPainter& p, const QWidget* button, const QPainterPath& shape)
{
    if (KitFocus::ringShown(button))
        KitFocus::paintRing(p, shape, QVTheme(QVTheme::schemeOf(button)));
}
} // namespace

namespace OnboardingPaint {
// The list must match the branches of symbol(). A name drawn there but missing here would be
// reported as unknown unless the kit has it too.
bool hasSymbol(const QString& name)
{
    static const QStringList own = { QStringLiteral("arrow.left"), QStringLiteral("arrow.right"), QStringLiteral("arrow.up"),
        QStringLiteral("chevron.right"), QStringLiteral("lock.fill"), QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("circle"), QStringLiteral("person.2"), QStringLiteral("bird"), QStringLiteral("play.rectangle") };
    return own.contains(name) || KitPaint::hasSymbol(name);
}

// Draws the named symbol centred on c, with its shapes scaled by s, half the size. Names without a
// branch here go to the kit. The painter's state is saved and restored because branches change its
// pen, brush and transform.
void symbol(QPainter& painter, const QString& name, QPointF c, double size, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size / 2;
    // The floor keeps small symbols legible: at size 14 the pen is 1.82 wide, at size 10 it would
    // be 1.3 and is raised to 1.4.
    QPen pen(color, std::max(1.4, size * 0.13), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (name == QLatin1String("arrow.left") || name == QLatin1String("arrow.right") || name == QLatin1String("arrow.up")) {
        painter.setPen(pen);
        painter.translate(c);
        // Only a left arrow is ever drawn. The origin already sits on c, so the turn happens in
        // place; y grows downwards, so 90 degrees is clockwise and brings the left tip to the top.
        if (name == QLatin1String("arrow.up"))
            painter.rotate(90);
        else if (name == QLatin1String("arrow.right"))
            painter.rotate(180);
        painter.drawLine(QPointF(-s, 0), QPointF(s, 0));
        painter.drawLine(QPointF(-s, 0), QPointF(-s * 0.3, -s * 0.7));
        painter.drawLine(QPointF(-s, 0), QPointF(-s * 0.3, s * 0.7));
    } else if (name == QLatin1String("chevron.right")) {
        painter.setPen(pen);
        painter.drawLine(QPointF(c.x() - s * 0.3, c.y() - s * 0.7), QPointF(c.x() + s * 0.4, c.y()));
        painter.drawLine(QPointF(c.x() + s * 0.4, c.y()), QPointF(c.x() - s * 0.3, c.y() + s * 0.7));
    } else if (name == QLatin1String("lock.fill")) {
        painter.setPen(QPen(color, size * 0.12));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse. It ends 0.4 s above the centre, just over the body's top edge at 0.35 s, and
        // the pen's width closes the gap.
        painter.drawArc(QRectF(c.x() - s * 0.5, c.y() - s * 0.95, s, s * 1.1), 0, 180 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(c.x() - s * 0.75, c.y() - s * 0.35, s * 1.5, s * 1.2), s * 0.2, s * 0.2);
    } else if (name == QLatin1String("checkmark.circle.fill")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(c, s, s);
        painter.setPen(QPen(Qt::white, size * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(c.x() - s * 0.45, c.y());
        tick.lineTo(c.x() - s * 0.1, c.y() + s * 0.35);
        tick.lineTo(c.x() + s * 0.5, c.y() - s * 0.35);
        // The brush still holds the disc's colour, and drawPath would fill the open tick with it.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else if (name == QLatin1String("circle")) {
        painter.setPen(QPen(color, size * 0.1));
        painter.setBrush(Qt::NoBrush);
        // The pen is 0.2 s wide and half of it lies outside the line, so a radius of 0.9 s reaches
        // exactly s, the radius of the filled checkmark disc.
        painter.drawEllipse(c, s * 0.9, s * 0.9);
    } else if (name == QLatin1String("person.2")) {
        // Two people, the one behind smaller and to the right.
        painter.setPen(QPen(color, size * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(c.x() + s * 0.35, c.y() - s * 0.4), s * 0.26, s * 0.26);
        // Shoulders of the figure behind: the arc starts at 20 degrees and sweeps 140, ending at
        // 160, so it is symmetrical about the top.
        painter.drawArc(QRectF(c.x() - s * 0.05, c.y() - s * 0.02, s * 0.9, s * 0.9), 20 * 16, 140 * 16);
        painter.drawEllipse(QPointF(c.x() - s * 0.25, c.y() - s * 0.3), s * 0.34, s * 0.34);
        QPainterPath body;
        body.moveTo(c.x() - s * 0.9, c.y() + s * 0.85);
        body.cubicTo(c.x() - s * 0.9, c.y() + s * 0.15, c.x() + s * 0.4, c.y() + s * 0.15, c.x() + s * 0.4,
            c.y() + s * 0.85);
        body.closeSubpath();
        painter.drawPath(body);
    } else if (name == QLatin1String("bird")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The outline starts at the tail and runs along the belly, up to the beak and back over
        // the head. Its last curve ends on the starting point, so no closeSubpath is needed.
        QPainterPath bird;
        bird.moveTo(c.x() - s * 0.9, c.y() - s * 0.1);
        bird.quadTo(c.x() - s * 0.5, c.y() + s * 0.55, c.x() + s * 0.1, c.y() + s * 0.5);
        bird.quadTo(c.x() + s * 0.6, c.y() + s * 0.4, c.x() + s * 0.65, c.y() - s * 0.35);
        bird.lineTo(c.x() + s * 0.95, c.y() - s * 0.5);
        bird.lineTo(c.x() + s * 0.6, c.y() - s * 0.6);
        bird.quadTo(c.x() + s * 0.3, c.y() - s * 0.85, c.x() + s * 0.05, c.y() - s * 0.5);
        bird.quadTo(c.x() - s * 0.1, c.y() - s * 0.25, c.x() - s * 0.3, c.y() - s * 0.1);
        bird.quadTo(c.x() - s * 0.6, c.y() - s * 0.2, c.x() - s * 0.9, c.y() - s * 0.1);
        painter.drawPath(bird);
    } else if (name == QLatin1String("play.rectangle")) {
        painter.setPen(QPen(color, size * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(c.x() - s * 0.9, c.y() - s * 0.65, s * 1.8, s * 1.3), s * 0.25, s * 0.25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        QPainterPath play;
        play.moveTo(c.x() - s * 0.25, c.y() - s * 0.35);
        play.lineTo(c.x() + s * 0.4, c.y());
        play.lineTo(c.x() - s * 0.25, c.y() + s * 0.35);
        play.closeSubpath();
        painter.drawPath(play);
    } else {
        KitPaint::symbol(painter, name, c, size, color);
    }
    painter.restore();
}
} // namespace OnboardingPaint

// MARK: buttons

QVOnbPillButton::QVOnbPillButton(const QString& title, Kind kind, double size, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_size(size)
{
    // The text must be set before the size is fixed, because sizeHint measures it. A title changed
    // later does not resize the button.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    KitFocus::adoptButton(this);
}

QSize QVOnbPillButton::sizeHint() const
{
    const QSize text = textSize(kitFont(m_size, QFont::DemiBold), this->text());
    // Padding per side; a quiet button has no visible edge at rest and takes less. A title 80 wide
    // gives 80 + 2 * 22 = 124, or 108 when quiet.
    const int horizontal = m_kind == Kind::quiet ? 14 : 22;
    return { text.width() + 2 * horizontal, text.height() + 22 };
}

void QVOnbPillButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    // This opacity applies to everything painted below, label and ring included, and multiplies
    // the fill's own: a pressed solid button ends at 0.88 * 0.88, about 0.77.
    p.setOpacity(pressed ? 0.88 : 1.0);
    // The half-pixel inset keeps the one-pixel outline wholly inside the widget instead of losing
    // its outer half.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill;
    switch (m_kind) {
    case Kind::solid:
        fill = pressed ? KitPaint::withOpacity(ink(), 0.88) : ink();
        break;
    case Kind::soft:
        fill = KitPaint::withOpacity(Qt::white, pressed ? 0.95 : 0.62);
        break;
    case Kind::quiet:
        fill = pressed ? KitPaint::withOpacity(ink(), 0.06) : QColor(Qt::transparent);
        break;
    }
    KitPaint::fillAndStroke(p, KitPaint::capsule(r), fill, m_kind == Kind::soft ? ink12() : QColor(Qt::transparent), 1);
    p.setFont(kitFont(m_size, QFont::DemiBold));
    p.setPen(m_kind == Kind::solid ? cream() : ink());
    p.drawText(rect(), Qt::AlignCenter, text());
    paintRing(p, this, KitPaint::capsule(QRectF(rect())));
}

QVOnbPrimaryButton::QVOnbPrimaryButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    KitFocus::adoptButton(this);
    // The width follows the layout and only the height is fixed, so sizeHint's width is a
    // preference.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    // An empty action is not connected, since calling it would throw. The button still emits
    // clicked for other listeners.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize QVOnbPrimaryButton::sizeHint() const
{
    const QSize text = textSize(kitFont(17, QFont::DemiBold), this->text());
    return { text.width() + 40, text.height() + 32 };
}

void QVOnbPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Three states: full ink at rest, 0.88 while pressed, 0.25 when disabled.
    const QColor fill
        = isEnabled() ? (isDown() ? KitPaint::withOpacity(ink(), 0.88) : ink()) : KitPaint::withOpacity(ink(), 0.25);
    p.fillPath(KitPaint::rounded(QRectF(rect()), 16), fill);
    p.setFont(kitFont(17, QFont::DemiBold));
    p.setPen(cream());
    p.drawText(rect(), Qt::AlignCenter, text());
    paintRing(p, this, KitPaint::rounded(QRectF(rect()), 16));
}

// MARK: select card and chip

QVOnbSelectCard::QVOnbSelectCard(QWidget* content, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_content(content)
{
    // Adding the content to this layout makes it a child of the card, which then deletes it along
    // with itself.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(content);
    // Without this the labels inside would receive the mouse first and clicks on them could miss
    // the card.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    KitFocus::adoptButton(this);
    // The card has no words of its own: a screen reader reads those it holds.
    setAccessibleName(KitAccessibility::wordsOf(content));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize QVOnbSelectCard::sizeHint() const
{
    const QSize inner = m_content->sizeHint();
    // 32 is the layout's margin of 16 on both sides; change them together.
    return { inner.width() + 32, inner.height() + 32 };
}

// Changes only the look. A click does not call this, so the owner has to decide which card is
// selected.
void QVOnbSelectCard::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void QVOnbSelectCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = m_selected ? 1.6 : 1.0;
    // Half the stroke falls outside its path, so the outline is drawn w / 2 inwards: 0.8 when
    // selected, 0.5 otherwise. The widget's size stays the same and the layout does not jump.
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    KitPaint::fillAndStroke(
        p, KitPaint::rounded(r, 16), m_selected ? paper() : white(), m_selected ? ink() : ink12(), w);
    paintRing(p, this, KitPaint::rounded(QRectF(rect()), 16));
}

QVOnbChip::QVOnbChip(
    const QString& label, const QString& systemIcon, bool selected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(systemIcon)
    , m_selected(selected)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    KitFocus::adoptButton(this);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize QVOnbChip::sizeHint() const
{
    const QSize text = textSize(kitFont(15, QFont::Medium), this->text());
    // Symbol of 14 plus a gap of 8, the same 22 that paintEvent adds to x. A label 60 wide with a
    // symbol gives 60 + 22 + 32 = 114: the text starts at 38 and 16 remain after it.
    const int icon = m_icon.isEmpty() ? 0 : 14 + 8;
    return { text.width() + icon + 32, text.height() + 22 };
}

void QVOnbChip::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void QVOnbChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = m_selected ? 1.6 : 1.0;
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    KitPaint::fillAndStroke(
        p, KitPaint::rounded(r, 12), m_selected ? accent16() : white(), m_selected ? accent() : ink12(), w);
    // The symbol leads the text: on the right when the chip reads from the right.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = 16;
    if (!m_icon.isEmpty()) {
        // The centre lies 7, half the symbol, past the 16 padding: 23 from the left edge, or 23
        // from the right one when mirrored.
        OnboardingPaint::symbol(p, m_icon, QPointF(rtl ? width() - x - 7 : x + 7, height() / 2.0), 14, ink());
        x += 22;
    }
    p.setFont(kitFont(15, QFont::Medium));
    p.setPen(ink());
    p.drawText(QRectF(rtl ? 0 : x, 0, width() - x, height()), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
        text());
    paintRing(p, this, KitPaint::rounded(QRectF(rect()), 12));
}

// MARK: stepper and back link

QVOnbStepper::QVOnbStepper(QStringList titles, int active, double fraction, QWidget* parent)
    : QWidget(parent)
    , m_titles(std::move(titles))
    , m_active(active)
    , m_fraction(fraction)
{
    // 52 for the row of titles plus 2 for the progress line beneath; paintEvent uses the same
    // numbers.
    setFixedHeight(54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QVOnbStepper::set(QStringList titles, int active, double fraction)
{
    m_titles = std::move(titles);
    m_active = active;
    m_fraction = fraction;
    update();
}

double QVOnbStepper::progressWidth() const
{
    // Computed from the current width, so the line follows a resize. A fraction of 1.25 / 3 on a
    // width of 960 gives 400; a negative one gives no line.
    return std::max(0.0, m_fraction * width());
}

QColor QVOnbStepper::titleColor(int i) const
{
    return i == m_active ? ink() : ink40();
}

// Chevron i stands between titles i and i + 1, so it is stronger once the step before it is
// behind: with title 1 active, chevron 0 is strong and chevron 1 is faint.
QColor QVOnbStepper::chevronColor(int i) const
{
    return i < m_active ? KitPaint::withOpacity(ink(), 0.5) : KitPaint::withOpacity(ink40(), 0.55);
}

void QVOnbStepper::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, width(), 52), white());
    QFont f = kitFont(12.5, QFont::DemiBold);
    // The spacing is set before the metrics are made, because they must measure the widened text
    // for the row to be centred.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    const QFontMetricsF metrics(f);
    double total = 0;
    // Adds up the whole row first so it can be centred. Each gap is 14 + 11 + 14 = 39, so three
    // titles add 78 to their own widths; the last title has no chevron. The drawing loop must
    // advance by the same amounts.
    for (int i = 0; i < m_titles.size(); ++i)
        total += metrics.horizontalAdvance(m_titles.at(i)) + (i + 1 < m_titles.size() ? 14 + 11 + 14 : 0);
    double x = (width() - total) / 2;
    p.setFont(f);
    // From the right the steps run leftwards, the chevrons pointing on to the next: the row is mirrored.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Turns a left edge counted from the leading side into a real x. In a width of 600, a box 50
    // wide at 100 lands at 600 - 100 - 50 = 450 when mirrored.
    const auto across = [&](double left, double w) { return rtl ? width() - left - w : left; };
    for (int i = 0; i < m_titles.size(); ++i) {
        const double w = metrics.horizontalAdvance(m_titles.at(i));
        p.setPen(titleColor(i));
        p.drawText(QRectF(across(x, w + 2), 0, w + 2, 52), Qt::AlignVCenter | Qt::AlignLeft, m_titles.at(i));
        x += w + 14;
        if (i + 1 < m_titles.size()) {
            p.save();
            // Moves the origin to the chevron's centre, half of 11 across and half of 52 down, so
            // the flip below mirrors it in place instead of throwing it across the widget.
            p.translate(across(x, 11) + 5.5, 26);
            if (rtl)
                p.scale(-1, 1);
            OnboardingPaint::symbol(p, QStringLiteral("chevron.right"), QPointF(0, 0), 11, chevronColor(i));
            p.restore();
            x += 11 + 14;
        }
    }
    p.fillRect(QRectF(0, 52, width(), 2), ink12());
    // The progress grows from the leading side: mirrored, 200 of 600 covers 400 to 600.
    p.fillRect(QRectF(across(0, progressWidth()), 52, progressWidth(), 2), accent());
}

QVOnbBackLink::QVOnbBackLink(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
{
    // The label follows the UI language at every paint (the language step may change it).
    setText(translate(QStringLiteral("Indietro"), QStringLiteral("Back")));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    KitFocus::adoptButton(this);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), this);
    // The shortcut goes through click(), so Ctrl+Left runs the same action as the mouse and does
    // nothing while the link is disabled.
    connect(shortcut, &QShortcut::activated, this, &QAbstractButton::click);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QSize QVOnbBackLink::sizeHint() const
{
    const QSize text = textSize(kitFont(15, QFont::Medium), this->text());
    // Arrow 14, gap 7, text and 4 spare; the first two make the 21 where paintEvent starts the
    // label.
    return { 14 + 7 + text.width() + 4, std::max(24, text.height() + 4) };
}

void QVOnbBackLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QString label = translate(QStringLiteral("Indietro"), QStringLiteral("Back"));
    // After a language change the link must also be resized, or a longer word such as "Indietro"
    // would be cut to the width of "Back".
    if (label != text()) {
        setText(label);
        setFixedSize(sizeHint());
    }
    // From the right the arrow leads, pointing back the way the pages came: to the right.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    OnboardingPaint::symbol(p, rtl ? QStringLiteral("arrow.right") : QStringLiteral("arrow.left"),
        QPointF(rtl ? width() - 7 : 7, height() / 2.0), 14, ink62());
    p.setFont(kitFont(15, QFont::Medium));
    p.setPen(ink62());
    p.drawText(QRectF(rtl ? 0 : 21, 0, width() - 21, height()),
        Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
    paintRing(p, this, KitPaint::rounded(QRectF(rect()), 6));
}

// MARK: waveform

QVOnbWaveform::QVOnbWaveform(int bars, QColor ink, QWidget* parent)
    : QWidget(parent)
    , m_bars(bars)
    , m_ink(std::move(ink))
    , m_timer(new QTimer(this))
{
    // About 30 repaints a second. The timer only asks for a repaint; the bar heights come from the
    // clock, so a late tick skips ahead without slowing the wave.
    m_timer->setInterval(33);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
}

// Gives the height of bar i at time t seconds, from the arguments alone. Three sines of different
// speeds, shifted by c for each bar, are scaled by an envelope that is highest in the middle.
double QVOnbWaveform::barHeight(int i, int bars, double t)
{
    const double c = i * 0.9;
    const double m = (bars - 1) / 2.0;
    // With 13 bars the middle is 6: bar 6 gets 1, and bars 0 and 12 get 1 - 6 / 7.5 = 0.2. The
    // added 1.5 keeps the ends above zero and avoids a division by zero for a single bar.
    const double envelope = 1.0 - std::abs(i - m) / (m + 1.5);
    // The three amplitudes add up to 0.5, so the wave stays between 0 and 1.
    const double wave = 0.5 + 0.28 * std::sin(7.3 * t + c) + 0.16 * std::sin(13.1 * t + 1.7 * c)
        + 0.06 * std::sin(23.7 * t + 0.4 * c);
    // The floor of 0.06 keeps a quiet bar visible at 5.08; the tallest possible is 18 + 4 = 22,
    // the height sizeHint reserves.
    return std::max(wave * envelope, 0.06) * 18 + 4;
}

QSize QVOnbWaveform::sizeHint() const
{
    // Bars are 2.5 wide with gaps of 3: 13 bars need 32.5 + 36 = 68.5, rounded up to 69. The max
    // keeps zero bars from counting a negative gap.
    return { int(std::ceil(m_bars * 2.5 + std::max(0, m_bars - 1) * 3)), 22 };
}

void QVOnbWaveform::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Seconds since the reference date of the platform the look comes from, so waveforms move in step.
    const double t = uiShotsMode() ? 12.3 : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
    const double total = m_bars * 2.5 + (m_bars - 1) * 3;
    double x = (width() - total) / 2;
    for (int i = 0; i < m_bars; ++i) {
        const double h = barHeight(i, m_bars, t);
        p.fillPath(KitPaint::capsule(QRectF(x, (height() - h) / 2, 2.5, h)), m_ink);
        x += 2.5 + 3;
    }
}

void QVOnbWaveform::showEvent(QShowEvent*)
{
    // In screenshot mode the time is fixed, so repeated repaints would draw the same picture and
    // the timer stays off.
    if (!uiShotsMode())
        m_timer->start();
}

void QVOnbWaveform::hideEvent(QHideEvent*)
{
    // A hidden waveform needs no repaints; showEvent starts the timer again.
    m_timer->stop();
}

QVDictationShowcase::QVDictationShowcase(QWidget* parent)
    : QWidget(parent)
{
    // The size is fixed first because the line placing the waveform reads width() and height().
    setFixedSize(sizeHint());
    auto* wave = new QVOnbWaveform(13, Qt::white, this);
    wave->move((width() - wave->width()) / 2, (height() - 9 - wave->height()) / 2);
}

void QVDictationShowcase::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The capsule and the waveform are both centred in the height less 9, which keeps them aligned
    // and leaves more room below, where the shadow falls. Changing the 9 here means changing it in
    // the constructor.
    const QRectF capsule((width() - 132) / 2.0, (height() - 9 - 42) / 2.0, 132, 42);
    const QPainterPath shape = KitPaint::capsule(capsule);
    KitPaint::shadow(p, shape, KitPaint::withOpacity(Qt::black, 0.3), 18, QPointF(0, 9));
    KitPaint::fillAndStroke(p, shape, KitPaint::withOpacity(QColor::fromRgbF(0.11f, 0.11f, 0.11f), 0.96),
        KitPaint::withOpacity(Qt::white, 0.09), 1);
}

// MARK: chip rows

FlowChips::FlowChips(
    QList<std::pair<QString, QString>> items, std::function<void(const QString&)> toggle, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (qsizetype i = 0; i < items.size(); i += 2) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        // The bound handles an odd count: with five items the last row starts at 4 and stops at 5,
        // with one chip.
        for (qsizetype j = i; j < std::min(i + 2, items.size()); ++j) {
            const QString label = items.at(j).first;
            // The label and the callback are copied into the lambda because it outlives this
            // constructor. A click only reports the label; the chip's look waits for setSelected.
            auto* chip = new QVOnbChip(label, items.at(j).second, false, [toggle, label] {
                if (toggle)
                    toggle(label);
            });
            m_chips.append(chip);
            row->addWidget(chip);
        }
        // The stretch takes the leftover width, so the chips stay together at the leading edge.
        row->addStretch(1);
        // Adding the row to the column also makes its chips children of this widget, so m_chips
        // points to objects Qt deletes with it.
        column->addLayout(row);
    }
}

// Chips are matched by their text, so the set must hold the labels exactly as given at
// construction. Chips absent from the set are cleared, and labels without a chip are ignored.
void FlowChips::setSelected(const QSet<QString>& selected)
{
    for (QVOnbChip* chip : m_chips)
        chip->setSelected(selected.contains(chip->text()));
}
