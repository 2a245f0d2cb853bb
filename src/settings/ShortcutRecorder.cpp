#include "settings/ShortcutRecorder.h"

#include "core/Localization.h"
#include "core/ShortcutRecording.h"
#include "platform/InputMonitor.h"
#include "platform/KeyTable.h"
#include "uikit/KitFocus.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

ShortcutRecorder::ShortcutRecorder(std::shared_ptr<InputMonitor> keys, const QString& label, bool allowsOption,
    bool autostart, OnRecord onRecord, QWidget* parent)
    : KitControl(QAccessible::Button, parent)
    , m_onRecord(std::move(onRecord))
    , m_allowsOption(allowsOption)
    , m_currentLabel(label)
    , m_monitor(keys ? std::move(keys) : InputMonitor::makeNull())
{
    // Tab reaches it; Space or Return starts the recording as a click does.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(
        translate(QStringLiteral("Registra una nuova combinazione"), QStringLiteral("Record a new combination")));
    fitTexts();
    // Starting is idempotent and the monitor is shared with the dictation shortcut: it is never stopped here.
    m_monitorRunning = m_monitor->isAvailable() && m_monitor->start();
    connect(m_monitor.get(), &InputMonitor::modifiersChanged, this, [this](quint64 flags, bool) {
        constexpr quint64 held
            = KeyTable::flagShift | KeyTable::flagControl | KeyTable::flagOption | KeyTable::flagCommand;
        if (!m_recording && (flags & held) == 0)
            hold(false);
    });
    connect(m_monitor.get(), &InputMonitor::keyDown, this,
        [this](int keyCode, quint64 flags, bool isRepeat, bool synthetic) {
            if (!m_recording || isRepeat || synthetic || !monitorDelivers())
                return;
            handlePress(keyCode, flags);
        });
    if (autostart)
        QTimer::singleShot(0, this, [this] { setRecording(true); });
}

void ShortcutRecorder::setCurrentLabel(const QString& label)
{
    m_currentLabel = label;
    fitTexts();
    update();
}

ShortcutRecorder::~ShortcutRecorder()
{
    hold(false);
}

void ShortcutRecorder::hold(bool on)
{
    if (on == m_holding)
        return;
    m_holding = on;
    if (on)
        ShortcutRecording::begin();
    else
        ShortcutRecording::end();
}

void ShortcutRecorder::setRecordingState(bool recording)
{
    if (recording == m_recording)
        return;
    m_recording = recording;
    // Recording starts the hold; a recorded key keeps it until the keys are let go, so the same press
    // reaching the program's own shortcut a moment later starts no dictation.
    if (recording)
        hold(true);
    update();
}

void ShortcutRecorder::setRecording(bool recording)
{
    setRecordingState(recording);
    if (recording)
        setFocus(Qt::OtherFocusReason);
    else
        hold(false);
    update();
}

bool ShortcutRecorder::monitorDelivers() const
{
    // The global monitor hears every client: only presses made while this window is the active one count.
    return m_monitorRunning && window()->isActiveWindow();
}

void ShortcutRecorder::handlePress(int keyCode, quint64 flags)
{
    if (!m_recording || keyCode < 0)
        return;
    // Stopped before the owner hears of the key: a refused key leaves the recorder idle, showing its label.
    setRecordingState(false);
    if (const auto press = ShortcutCapture::capture(keyCode, flags, m_allowsOption); press && m_onRecord)
        m_onRecord(press->keyCode, press->flags, press->label);
    if (hasFocus())
        clearFocus();
}

void ShortcutRecorder::fitTexts()
{
    // 150 wide, or wider where the label or the prompt needs it ("Appuyez sur une touche…"): the size does not
    // jump when recording starts.
    const QFontMetricsF metrics(textFont());
    const QString prompt = translate(QStringLiteral("Premi un tasto…"), QStringLiteral("Press a key…"));
    const double text = std::max(metrics.horizontalAdvance(prompt), metrics.horizontalAdvance(m_currentLabel));
    setFixedSize(std::max(150, int(std::ceil(text)) + 2 * 12), 32);
}

QFont ShortcutRecorder::textFont()
{
    return KitPaint::systemFont(12, QFont::Medium);
}

QString ShortcutRecorder::shownText() const
{
    return m_recording ? translate(QStringLiteral("Premi un tasto…"), QStringLiteral("Press a key…")) : m_currentLabel;
}

bool ShortcutRecorder::event(QEvent* event)
{
    // While recording, combinations reach the recorder instead of menus, buttons and shortcuts.
    if (event->type() == QEvent::ShortcutOverride && m_recording) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::FocusIn)
        KitFocus::noteFocusReason(this, static_cast<QFocusEvent*>(event)->reason());
    return QWidget::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    if (!m_recording) {
        if (KitFocus::isActivation(event) && !event->isAutoRepeat()) {
            setRecording(true);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat() || monitorDelivers())
        return;
    quint32 keysym = event->nativeVirtualKey();
    if (keysym == 0)
        keysym = ShortcutCapture::keysymForQtKey(event->key()).value_or(0);
    if (keysym == 0 || ShortcutCapture::isModifierKeysym(keysym))
        return;
    const auto keyCode = KeyTable::macKeyCodeForKeysym(keysym);
    if (!keyCode)
        return;
    handlePress(int(*keyCode), ShortcutCapture::flagsForQtModifiers(event->modifiers()));
}

void ShortcutRecorder::keyReleaseEvent(QKeyEvent* event)
{
    QWidget::keyReleaseEvent(event);
    if (!m_recording && event->modifiers() == Qt::NoModifier)
        hold(false);
}

void ShortcutRecorder::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (rect().contains(event->position().toPoint()))
        setRecording(true);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event)
{
    KitControl::focusOutEvent(event);
    setRecordingState(false);
    hold(false);
}

void ShortcutRecorder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor blue = rgba8(127, 168, 204);
    QColor fill;
    QColor stroke;
    QColor ink;
    if (m_recording) {
        fill = rgba8(127, 168, 204, 0.15);
        stroke = blue;
        ink = blue;
    } else {
        fill = theme.isDark() ? rgba8(30, 30, 32) : rgba8(255, 255, 255);
        stroke = theme.isDark() ? rgba8(255, 255, 255, 0.16) : rgba8(0, 0, 0, 0.12);
        ink = theme.text();
    }
    KitPaint::fillAndStroke(p, KitPaint::rounded(box, 6), fill, stroke, 1);
    p.setFont(textFont());
    p.setPen(ink);
    p.drawText(rect(), Qt::AlignCenter, shownText());
    if (KitFocus::ringShown(this))
        KitFocus::paintRing(p, KitPaint::rounded(box, 6), theme);
}
