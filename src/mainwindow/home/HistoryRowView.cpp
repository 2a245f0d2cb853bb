/*
 * Shows one history record as a list row: it paints the time, title and notice itself and hosts
 * the bar of action buttons and the correction editor as child widgets. State comes in through
 * setModel(), which compares the new model with the old one and starts or jumps four motions. User
 * input leaves as signals carrying the record or its id, and the row alters no record itself. The
 * height is computed from the same title lines, notice and editor that are shown, so layout and
 * painting have to change together.
 */
#include "mainwindow/home/HistoryRowView.h"

#include "mainwindow/home/HistoryRowMenu.h"

#include "core/Localization.h"
#include "mainwindow/home/CorrectionEditor.h"
#include "uikit/blocks/SheetOverlay.h"
#include "uikit/Easing.h"
#include "uikit/KitPaint.h"
#include "uikit/QVActionMenuButton.h"
#include "uikit/QVArcSpinner.h"
#include "uikit/QVIconButton.h"
#include "uikit/QVTheme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace {

QFont timeFont()
{
    return KitPaint::systemFont(12);
}
QFont titleFont()
{
    return KitPaint::systemFont(14);
}
QFont noticeFont()
{
    return KitPaint::systemFont(12, QFont::Medium);
}

} // namespace

// The edit and play motions start at 1, which means at rest with the content fully shown; the bar
// and the notice start at 0, hidden. The notice and edit callbacks call updateGeometry() because
// their values change the row's height, while the bar and play callbacks only set opacity and
// visibility.
HistoryRowView::HistoryRowView(HistoryRowMenu& menu, Clock& clock, Scheduler& scheduler, QWidget* parent)
    : KitControl(QAccessible::ListItem, parent)
    , m_menu(menu)
    , m_scheduler(scheduler)
    , m_bar(new QWidget(this))
    , m_barLayout(new QHBoxLayout(m_bar))
    , m_barFade(new QGraphicsOpacityEffect(m_bar))
    , m_barMotion(clock, scheduler, 0, [this] { barFrame(); })
    , m_noticeMotion(clock, scheduler, 0,
          [this] {
              updateGeometry();
              update();
          })
    , m_editMotion(clock, scheduler, 1,
          [this] {
              updateGeometry();
              place();
              editorFrame();
              update();
          })
    , m_playMotion(clock, scheduler, 1, [this] { playFrame(); })
{
    m_bar->setGraphicsEffect(m_barFade);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The title wraps, so the height follows from the width and layouts have to ask
    // heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_Hover);
    m_barLayout->setContentsMargins(0, 0, 0, 0);
    m_barLayout->setSpacing(barSpacing);
    setArrows(Arrows::vertical);
    // The focus can move between the child buttons without the row itself gaining or losing it, so
    // the row listens to the whole application.
    connect(qApp, &QApplication::focusChanged, this, &HistoryRowView::focusMoved);
}

void HistoryRowView::press()
{
    // While editing, the keys belong to the editor: the row itself copies nothing.
    if (!m_model.editing)
        Q_EMIT copyRequested(m_model.record);
}

QString HistoryRowView::ownText() const
{
    return m_model.record.displayTitle();
}

// Runs for every focus change in the application. It updates m_keyboardHere and the bar at once,
// then reports entering or leaving the row as a hover change one event loop turn later.
void HistoryRowView::focusMoved(QWidget* from, QWidget* to)
{
    const auto inRow = [this](QWidget* widget) { return widget && (widget == this || isAncestorOf(widget)); };
    // The buttons stay while the keyboard is in the row, whatever the pointer does elsewhere (a button that hid
    // under the focus would throw it out of the row), and while a sheet one of them opened is up: the sheet gives
    // the focus back to that button.
    const auto inSheet = [](QWidget* widget) {
        // The focus usually sits on some widget deep inside the sheet, so the parents are searched
        // up to the top.
        for (; widget; widget = widget->parentWidget())
            if (qobject_cast<SheetOverlay*>(widget))
                return true;
        return false;
    };
    const bool keyboardHere = inRow(to) || (m_keyboardHere && inSheet(to));
    if (keyboardHere != m_keyboardHere) {
        m_keyboardHere = keyboardHere;
        // The target comes from showsBar(), not from the keyboard alone: when the focus leaves,
        // the bar stays if the model still asks for it.
        m_barMotion.moveTo(showsBar() ? 1 : 0, HomeMotion::actionBarFade);
        barFrame();
    }
    // A move from one button of the row to the next, or between two widgets outside it, is neither
    // an entry nor an exit.
    if (inRow(from) == inRow(to))
        return;
    // At the next turn, and only while the row lives: the focus also moves while the page around it is torn down.
    const bool inside = inRow(to);
    // Passing the row as context makes Qt drop the call if the row is deleted first. The id is
    // read when the call runs, so it names the record shown then.
    QTimer::singleShot(0, this, [this, inside] {
        // Leaving is reported only if by then the pointer is elsewhere and no child of the row has
        // the focus; otherwise the keyboard's exit would end a hover the pointer still holds.
        if (inside)
            Q_EMIT hoverChanged(true, m_model.record.id);
        else if (!underMouse() && !(QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget())))
            Q_EMIT hoverChanged(false, m_model.record.id);
    });
}

// The order of steps matters: the old height is measured before m_model is replaced, the editor is
// created before it is faded and placed, and the bar is rebuilt before its buttons get their
// labels. Without a curve (nullopt) a motion jumps to its target, which is how a change of record
// id avoids animating from one dictation to another.
void HistoryRowView::setModel(const Model& model)
{
    const bool editingChanged = model.editing != m_model.editing;
    const bool recordChanged = !(model.record == m_model.record);
    // The row now shows another dictation (rows go by position), or its first: it shows it as it is.
    const bool still = model.record.id != m_model.record.id;
    // The height the row shows now, mid-change included: a change of the editor starts from it.
    const int shownHeight = editingChanged ? heightForWidth(width()) : 0;
    m_model = model;
    if (editingChanged) {
        m_heightFrom = shownHeight;
        // Jumping to 0 and then moving to 1 replays the same progress for opening and closing
        // alike. The value tells how far the last change has come, not whether the editor is open.
        m_editMotion.moveTo(0, std::nullopt);
        m_editMotion.moveTo(1, still ? std::nullopt : std::optional(HomeMotion::correctionEase));
    }
    // The last kind is kept when the notice goes away, because the fade-out still has to know
    // which text to draw.
    if (m_model.notice)
        m_noticeKind = m_model.notice;
    m_noticeMotion.moveTo(m_model.notice ? 1 : 0, still ? std::nullopt : m_model.noticeCurve);
    if (m_model.editing) {
        // Created at the first correction, then hidden and shown again, so its signals are
        // connected only once.
        if (!m_editor) {
            m_editor = new CorrectionEditor(this);
            connect(m_editor, &CorrectionEditor::draftChanged, this, &HistoryRowView::draftChanged);
            connect(m_editor, &CorrectionEditor::cancelRequested, this, &HistoryRowView::correctionCancelled);
            // The record is read when the save arrives, so a reused editor saves for the record
            // the row shows at that time.
            connect(
                m_editor, &CorrectionEditor::saveRequested, this, [this] { Q_EMIT correctionSaved(m_model.record); });
            m_editor->setGraphicsEffect(new QGraphicsOpacityEffect(m_editor));
        }
        editorFrame();
        m_editor->setDraft(m_model.editDraft);
        m_editor->show();
    } else if (m_editor) {
        m_editor->hide();
    }
    // Has to be worked out before rebuildBar() overwrites m_barPlaying. The first build doesn't
    // count as a change, so the symbol doesn't fade in with it.
    const bool playingChanged = m_barBuiltFor && m_barPlaying != m_model.playing;
    rebuildBar();
    // A screen reader hears which dictation each button acts on: "Copy" alone names none of them.
    for (KitControl* button : m_bar->findChildren<KitControl*>())
        button->setLabelText(m_model.record.displayTitle());
    if (playingChanged) {
        m_playMotion.moveTo(0, std::nullopt);
        m_playMotion.moveTo(1, still ? std::nullopt : m_model.playCurve);
    }
    // A hidden bar keeps its place: the title's width is computed with it either way. It fades with
    // the hover, and goes at once when the editor takes the row.
    m_barMotion.moveTo(
        showsBar() ? 1 : 0, still || editingChanged ? std::nullopt : std::optional(HomeMotion::actionBarFade));
    barFrame();
    // The hint is about clicking the row, so it goes while editing, when such a click copies
    // nothing, and while the pointer is on an action button.
    setToolTip(m_model.editing || m_model.hoveringRowAction
            ? QString()
            : translate(QStringLiteral("Clicca per copiare"), QStringLiteral("Click to copy")));
    if (editingChanged || recordChanged)
        updateGeometry();
    place();
    update();
}

// Editing wins over hover and keyboard, because the editor reaches into the space at the right
// edge where the bar sits.
bool HistoryRowView::showsBar() const
{
    return (m_model.showsActions() || m_keyboardHere) && !m_model.editing;
}

void HistoryRowView::barFrame()
{
    const double opacity = std::clamp(m_barMotion.value(), 0.0, 1.0);
    // As a fade-in begins the opacity is still 0, so the target is checked too. Once a fade-out
    // has ended both are 0 and the bar is truly hidden, which also takes its buttons out of the
    // Tab order.
    m_bar->setVisible(opacity > 0 || m_barMotion.target() > 0);
    m_barFade->setOpacity(opacity);
    // At full opacity the effect is switched off, so the buttons are painted directly instead of
    // through a pixmap.
    m_barFade->setEnabled(opacity < 1);
}

void HistoryRowView::editorFrame()
{
    // The editor fades in as it opens; closing, the title fades back in (see paintEvent).
    auto* fade = m_editor ? qobject_cast<QGraphicsOpacityEffect*>(m_editor->graphicsEffect()) : nullptr;
    // There is nothing to fade until the first correction has created the editor.
    if (!fade)
        return;
    const double shown = std::clamp(m_editMotion.value(), 0.0, 1.0);
    fade->setOpacity(shown);
    fade->setEnabled(shown < 1);
}

void HistoryRowView::playFrame()
{
    // Only the play button has this fade; with any other first slot the pointer is null.
    if (!m_playFade)
        return;
    const double shown = std::clamp(m_playMotion.value(), 0.0, 1.0);
    m_playFade->setOpacity(shown);
    m_playFade->setEnabled(shown < 1);
}

bool HistoryRowView::isAnimating() const
{
    return m_barMotion.isRunning() || m_noticeMotion.isRunning() || m_editMotion.isRunning()
        || m_playMotion.isRunning();
}

void HistoryRowView::settleMotion()
{
    m_barMotion.settle();
    m_noticeMotion.settle();
    m_editMotion.settle();
    m_playMotion.settle();
}

// Builds new buttons only when the first slot changes. A switch between play and stop gives the
// existing button another face, so the button just clicked stays in place with its focus.
// m_barBuiltFor is empty at first, so the first call always builds.
void HistoryRowView::rebuildBar()
{
    const auto slot = HomeRowActions::firstSlot(m_model.conditions);
    const bool playing = m_model.playing;
    const QString playSymbol = playing ? QStringLiteral("stop.fill") : QStringLiteral("play");
    const QString playTip = playing ? translate(QStringLiteral("Ferma"), QStringLiteral("Stop"))
                                    : translate(QStringLiteral("Riascolta"), QStringLiteral("Play audio"));
    m_barPlaying = playing;
    if (m_barBuiltFor == slot) {
        if (m_playButton)
            m_playButton->setFace(playSymbol, playTip);
        return;
    }
    m_barBuiltFor = slot;
    // Both pointers refer to widgets that are about to go, and playFrame() relies on a null
    // m_playFade to know there is no play button.
    m_playFade = nullptr;
    m_playButton = nullptr;
    while (QLayoutItem* item = m_barLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the bar now, deleted later: the change may come from a click on one of these buttons.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // A layout item doesn't own its widget, so the two are disposed of separately.
        delete item;
    }
    auto hover = [this](bool inside) { Q_EMIT hoveringActionChanged(inside); };
    // The actions read m_model when clicked, not when built: a bar kept through later setModel()
    // calls acts on the record shown at that moment.
    auto icon = [&](const QString& symbol, const QString& tip, std::function<void()> action) {
        auto* button
            = new QVIconButton({ symbol, barButton, 13, tip, 7, std::chrono::milliseconds(500), false }, m_scheduler);
        button->setAction(std::move(action));
        button->setOnHoverChange(hover);
        m_barLayout->addWidget(button);
        return button;
    };
    if (slot == HomeRowActions::FirstSlot::progress) {
        m_barLayout->addWidget(new QVArcSpinner(barButton));
    } else if (slot == HomeRowActions::FirstSlot::playStop) {
        m_playButton = icon(playSymbol, playTip, [this] { Q_EMIT playbackToggled(m_model.record); });
        m_playFade = new QGraphicsOpacityEffect(m_playButton);
        m_playButton->setGraphicsEffect(m_playFade);
        // A new QGraphicsOpacityEffect starts at 0.7, so the motion's current value is applied
        // right away.
        playFrame();
    }
    icon(QStringLiteral("doc.on.doc"), translate(QStringLiteral("Copia"), QStringLiteral("Copy")),
        [this] { Q_EMIT copyRequested(m_model.record); });
    icon(QStringLiteral("character.cursor.ibeam"), translate(QStringLiteral("Correggi"), QStringLiteral("Correct")),
        [this] { Q_EMIT correctRequested(m_model.record); });
    icon(QStringLiteral("flag"), translate(QStringLiteral("Segnala"), QStringLiteral("Report")),
        [this] { Q_EMIT reportRequested(m_model.record); });
    auto* menu = new QVActionMenuButton(
        translate(QStringLiteral("Altre opzioni"), QStringLiteral("More options")), 26,
        [this] { return m_menu.moreMenuItems(m_model.record, m_model.conditions); }, m_scheduler);
    menu->setOnHoverChange(hover);
    m_barLayout->addWidget(menu);
    m_bar->adjustSize();
    // The bar's buttons come right after the row in the Tab order, though they are built after the whole list.
    QWidget* previous = this;
    for (KitControl* button : m_bar->findChildren<KitControl*>()) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
}

double HistoryRowView::titleWidth(double width) const
{
    return titleWidth(width, HomeRowActions::firstSlot(m_model.conditions));
}

// Takes the slot as an argument instead of reading the model, so it also serves restingHeight(),
// which works without a built row.
double HistoryRowView::titleWidth(double width, HomeRowActions::FirstSlot slot)
{
    const double left = sidePadding + timeWidth + columnGap;
    // Copy, correct, report and more, after the progress or play button when there is one.
    const int buttons = slot == HomeRowActions::FirstSlot::none ? 4 : 5;
    const double barWidth = buttons * barButton + (buttons - 1) * barSpacing;
    // The 12 keeps the title off the bar. In a very narrow row the title still gets 40, so the
    // line layout is never given a zero or negative width.
    return std::max(40.0, width - sidePadding - barWidth - 12 - left);
}

// The largest of the title, a fixed 26 and the time line counts. With a line spacing of 17 and a
// lower time line, one title line (17) gives 26 and two give 34.
double HistoryRowView::restingContent(int titleLineCount)
{
    const double lineSpacing = QFontMetricsF(titleFont()).lineSpacing();
    return std::max({ titleLineCount * lineSpacing, 26.0, QFontMetricsF(timeFont()).height() + 1 });
}

// Tells the height of a row that isn't built, so it has to follow the same title layout and
// content formula as naturalHeight(). It counts neither notice nor editor.
int HistoryRowView::restingHeight(
    const TranscriptionRecord& record, const HomeRowActions::Conditions& conditions, int width)
{
    const QStringList lines
        = layoutTitle(record.displayTitle(), titleWidth(width, HomeRowActions::firstSlot(conditions)));
    return int(std::ceil(2 * restingPadding + restingContent(int(lines.size()))));
}

QStringList HistoryRowView::titleLines(double width) const
{
    const QString text = m_model.record.displayTitle();
    // Layouts ask for the height many times per pass: the lines are kept per text and width.
    if (m_linesCache && m_linesCache->text == text && m_linesCache->width == width)
        return m_linesCache->lines;
    QStringList lines = layoutTitle(text, width);
    // One entry is kept: another text or width replaces it.
    m_linesCache = LinesCache { text, width, lines };
    return lines;
}

// Breaks the text into at most maxTitleLines lines and returns at least one, if only an empty
// string, so callers can count on a first line.
QStringList HistoryRowView::layoutTitle(const QString& text, double width)
{
    QTextLayout layout(text, titleFont());
    QTextOption option;
    // A word longer than the line is broken inside rather than running into the bar.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // If the limit were 3, two lines would be added whole and the third pass would end up
        // here, with size() at 2.
        if (lines.size() == maxTitleLines - 1) {
            // The last line takes the rest of the text, elided.
            const QString rest = text.mid(line.textStart()).simplified();
            // Line breaks in the rest have become spaces, so it is measured as one line; a rest
            // that fits gets no ellipsis.
            lines.append(QFontMetricsF(titleFont()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

double HistoryRowView::noticeHeight() const
{
    // The notice's room opens and closes with its fade.
    const double shown = std::clamp(m_noticeMotion.value(), 0.0, 1.0);
    // m_noticeKind outlives the notice, so it is the shown share that brings the height back to 0.
    // With a text height of 15, half way gives 0.5 * (6 + 15) = 10.5. The 6 is the gap
    // paintEvent() leaves above the notice.
    return m_noticeKind && !m_model.editing ? shown * (6 + std::ceil(QFontMetricsF(noticeFont()).height())) : 0;
}

int HistoryRowView::heightForWidth(int width) const
{
    const int natural = naturalHeight(width);
    if (!m_editMotion.isRunning())
        return natural;
    // From a height of 40 to a natural 120, a progress of 0.25 gives 60. A change that interrupts
    // another starts from such a value, as setModel() stores it in m_heightFrom.
    return int(std::lround(Easing::lerp(m_heightFrom, natural, m_editMotion.value())));
}

int HistoryRowView::naturalHeight(int width) const
{
    double content = 0;
    if (m_model.editing && m_editor) {
        const double editorWidth = width - 2 * sidePadding - timeWidth - columnGap;
        // Beside the editor the time is drawn 9 below the top, so the content has to be at least
        // that much higher than the time line.
        content = std::max<double>(m_editor->heightForWidth(int(editorWidth)), QFontMetricsF(timeFont()).height() + 9);
    } else {
        content = restingContent(int(titleLines(titleWidth(width)).size()));
    }
    return int(std::ceil(2 * verticalPadding() + content + noticeHeight()));
}

QSize HistoryRowView::sizeHint() const
{
    // 600 is only a nominal width; the height that goes with the real one comes from
    // heightForWidth().
    return QSize(600, heightForWidth(600));
}

void HistoryRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// Pins the bar to the right edge at its own size and starts the editor where the title starts. A
// hidden editor isn't moved; setModel() places it when it opens again.
void HistoryRowView::place()
{
    const QSize bar = m_bar->sizeHint();
    const double top = verticalPadding();
    m_bar->setGeometry(int(width() - sidePadding - bar.width()), int(top), bar.width(), bar.height());
    if (m_editor && m_model.editing) {
        const int left = int(sidePadding + timeWidth + columnGap);
        const int editorWidth = std::max(0, int(width() - sidePadding) - left);
        m_editor->setGeometry(left, int(top), editorWidth, m_editor->heightForWidth(editorWidth));
    }
}

// Paints from back to front: background, time, title, notice, focus ring. The opacity goes back to
// 1 after each faded part, or the parts that follow would be dimmed as well.
void HistoryRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    const QRectF bounds(rect());
    // Progress of the last change between title and editor: what it brought in fades in with it.
    const double change = std::clamp(m_editMotion.value(), 0.0, 1.0);
    if (m_model.editing) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(KitPaint::withOpacity(theme.surface(), change));
        painter.drawPath(KitPaint::rounded(bounds, 10));
    } else if (m_model.hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(KitPaint::withOpacity(theme.background(), 0.6));
        painter.drawPath(KitPaint::rounded(bounds, 10));
    }
    const double top = verticalPadding();
    painter.setFont(timeFont());
    painter.setPen(theme.textAt(0.4));
    const QFontMetricsF timeMetrics(timeFont());
    painter.drawText(QRectF(sidePadding, top + (m_model.editing ? 9 : 1), timeWidth, timeMetrics.height()),
        Qt::AlignLeft | Qt::AlignTop, m_model.time);
    const double left = sidePadding + timeWidth + columnGap;
    double contentHeight = 0;
    if (!m_model.editing) {
        // At rest the progress is 1 and the title has full strength; just after the editor closes
        // it starts again from 0.
        painter.setOpacity(change);
        painter.setFont(titleFont());
        painter.setPen(theme.text());
        const QFontMetricsF metrics(titleFont());
        const double width = titleWidth(this->width());
        double y = top;
        const QStringList lines = titleLines(width);
        for (const QString& line : lines) {
            // Drawing at a point places the baseline there, so the ascent is added to reach it
            // from the line's top.
            painter.drawText(QPointF(left, y + metrics.ascent()), line);
            y += metrics.lineSpacing();
        }
        // Has to agree with restingContent(), or the notice would miss the room that
        // noticeHeight() reserved for it.
        contentHeight = std::max({ lines.size() * metrics.lineSpacing(), 26.0, timeMetrics.height() + 1 });
        painter.setOpacity(1);
    }
    const double notice = std::clamp(m_noticeMotion.value(), 0.0, 1.0);
    if (m_noticeKind && notice > 0 && !m_model.editing) {
        painter.setOpacity(notice);
        const bool learned = *m_noticeKind == HomeRowNotice::Kind::learned;
        const QString text = learned
            ? translate(QStringLiteral("Quenvale lo ricorderà"), QStringLiteral("Quenvale will remember this"))
            : translate(QStringLiteral("Quenvale non lo correggerà più così"),
                QStringLiteral("Quenvale won't correct it this way anymore"));
        const QFontMetricsF metrics(noticeFont());
        const double y = top + contentHeight + 6;
        const double x = left; // lines up with the title
        KitPaint::symbol(painter, learned ? QStringLiteral("sparkles") : QStringLiteral("arrow.uturn.backward"),
            QPointF(x + 6, y + metrics.height() / 2), 11, theme.accent(), 0.7);
        painter.setFont(noticeFont());
        painter.setPen(theme.textAt(0.64));
        painter.drawText(QRectF(x + 18, y, width() - x - 18, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.setOpacity(1);
    }
    paintFocusRing(painter, KitPaint::rounded(bounds, 10));
}

// The row doesn't mark itself as hovered: it reports its id, and its look changes when a model
// with hovered set arrives through setModel().
void HistoryRowView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    Q_EMIT hoverChanged(true, m_model.record.id);
}

void HistoryRowView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Q_EMIT hoverChanged(false, m_model.record.id);
}

// The release has to land inside the row, so pressing, dragging off and letting go copies nothing.
void HistoryRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // While editing, clicks belong to the editor: the row itself copies nothing.
    if (event->button() != Qt::LeftButton || m_model.editing || !rect().contains(event->position().toPoint()))
        return;
    Q_EMIT copyRequested(m_model.record);
}
