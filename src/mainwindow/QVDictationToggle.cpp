/*
 * Draws the dictation pill around a real child switch and keeps the two in step through m_on. A
 * change by the user comes from the switch's toggled signal into setOn, which also calls the
 * global switch and raises a toast. A change of the stored setting goes to reloadFromSettings,
 * which only updates what is shown. Both end in refresh, which derives the words and the tint
 * again from look(). switchTrack is the one source of the switch's place, used for laying out the
 * child and for painting the label beside it.
 */
#include "mainwindow/QVDictationToggle.h"

#include "core/SettingsKeys.h"

#include "core/L10nState.h"
#include "core/SettingChanges.h"
#include "core/Settings.h"
#include "uikit/KitPaint.h"
#include "uikit/KitControl.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVToastCenter.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
QVM3Switch::Options switchOptions()
{
    QVM3Switch::Options options;
    options.size = SwitchLook::Size::compact;
    options.showsIcons = true;
    return options;
}

QFont labelFont()
{
    return KitPaint::systemFont(DictationToggleLook::labelPoints, QFont::DemiBold);
}

// Only the width and height of this look are used, so the fixed light theme does not matter. The
// size must stay the one in switchOptions, or the space reserved here would no longer match the
// switch.
SwitchLook trackLook()
{
    return SwitchLook::make(QVTheme(ColorScheme::light), { .size = SwitchLook::Size::compact });
}
} // namespace

// m_on is read from m_defaults and then handed to the new switch, so the three members must keep
// this order of declaration.
QVDictationToggle::QVDictationToggle(
    UserDefaults& defaults, Scheduler& scheduler, std::function<void(bool)> setGlobal, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_setGlobal(std::move(setGlobal))
    , m_on(readSetting(m_defaults, SettingsKeys::dictationEnabled))
    , m_switch(new QVM3Switch(m_on, switchOptions(), scheduler, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_switch, &QVM3Switch::toggled, this, [this](bool on) {
        // A reload moves the switch too: only a change the pill does not know yet is the user's.
        if (on != m_on)
            setOn(on);
    });
    onSettingChanged(m_defaults, SettingsKeys::dictationEnabled, this, [this](bool) { reloadFromSettings(); });
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] { refresh(); });
    refresh();
}

DictationToggleLook QVDictationToggle::look() const
{
    return DictationToggleLook::make(QVTheme(QVTheme::schemeOf(this)), m_on);
}

void QVDictationToggle::setOn(bool on)
{
    // Set before the switch moves: if the switch reports the move through toggled, the handler
    // finds the value already known and does not come back here.
    m_on = on;
    m_switch->setOn(on);
    refresh();
    if (m_setGlobal)
        m_setGlobal(on);
    // Taken after the global switch has run, so the toast's words come from the state the pill
    // holds by then.
    const DictationToggleLook shown = look();
    QVToastCenter::shared().showToast(shown.toast, on ? QVToastCenter::Kind::success : QVToastCenter::Kind::off);
}

void QVDictationToggle::reloadFromSettings()
{
    // The same order as in setOn: m_on first, so moving the switch is not mistaken for a click and
    // raises no toast.
    m_on = readSetting(m_defaults, SettingsKeys::dictationEnabled);
    m_switch->setOn(m_on);
    refresh();
}

void QVDictationToggle::refresh()
{
    const DictationToggleLook shown = look();
    QVTheme theme(QVTheme::schemeOf(this));
    m_switch->setTint(theme.success());
    setToolTip(shown.tooltip);
    setAccessibleName(shown.accessibleName);
    setAccessibleDescription(shown.accessibleValue);
    // The switch inside is what the keyboard and a screen reader reach: the pill's words name it.
    KitAccessibility::nameFromLabel(m_switch, shown.accessibleName);
    // A language change can alter the width of the labels, so the layout has to ask for the size
    // hint again as well as repaint.
    updateGeometry();
    update();
}

QSize QVDictationToggle::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // Both labels fit, so the pill keeps its width when the state flips.
    const double label
        = std::max(metrics.horizontalAdvance(DictationToggleLook::make(QVTheme(ColorScheme::light), true).label),
            metrics.horizontalAdvance(DictationToggleLook::make(QVTheme(ColorScheme::light), false).label));
    const SwitchLook track = trackLook();
    const double width
        = 2 * DictationToggleLook::paddingX + std::ceil(label) + DictationToggleLook::spacing + track.width;
    const double height = 2 * DictationToggleLook::paddingY + std::max(metrics.height(), track.height);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QRect QVDictationToggle::switchTrack() const
{
    const SwitchLook track = trackLook();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Left to right, the track ends paddingX before the right edge; mirrored, it starts paddingX
    // from the left one.
    const int x
        = int(std::lround(rtl ? DictationToggleLook::paddingX : width() - DictationToggleLook::paddingX - track.width));
    const int y = int(std::lround((height() - track.height) / 2));
    return QRect(x, y, int(track.width), int(track.height));
}

void QVDictationToggle::resizeEvent(QResizeEvent*)
{
    // The switch keeps clear room for its press halo; the pill clips what overflows it.
    m_switch->setGeometry(switchTrack().adjusted(
        -SwitchLook::haloRoom, -SwitchLook::haloRoom, SwitchLook::haloRoom, SwitchLook::haloRoom));
}

// Turning the direction leaves the size as it is, so no resize can be counted on to move the
// switch. resizeEvent ignores its argument, which is why null will do, and the event still goes on
// to QWidget.
bool QVDictationToggle::event(QEvent* event)
{
    // The layout direction mirrors the pill: the switch sits at its trailing end.
    if (event->type() == QEvent::LayoutDirectionChange)
        resizeEvent(nullptr);
    return QWidget::event(event);
}

void QVDictationToggle::paintEvent(QPaintEvent*)
{
    const DictationToggleLook shown = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shown.fill);
    painter.drawPath(KitPaint::capsule(QRectF(rect())));
    painter.setFont(labelFont());
    painter.setPen(shown.labelColor);
    const QRect track = switchTrack();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // QRect::right() is the last pixel inside, not the edge: a track at x 10 with width 30 has
    // right() 39, and the first free pixel is 40, hence the 1.
    const double start = rtl ? track.right() + 1 + DictationToggleLook::spacing : DictationToggleLook::paddingX;
    const double end = rtl ? width() - DictationToggleLook::paddingX : track.left() - DictationToggleLook::spacing;
    painter.drawText(QRectF(start, 0, end - start, height()), (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
        shown.label);
}
