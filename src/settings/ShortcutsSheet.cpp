/*
 * Lets the user choose the dictation shortcut and switch hands-free mode, in a modal dialog with a
 * fixed header and footer around a scrolling column of cards. The model holds the choices: the
 * controls write to it, and the cards are thrown away and built again from it when the shortcut or
 * the editing state changes. A handler that runs inside a card puts that rebuild off to the next
 * turn of the event loop, because the rebuild replaces the very widget that is calling. Header and
 * footer are built once and survive each rebuild.
 */
#include "settings/ShortcutsSheet.h"

#include "core/Localization.h"
#include "platform/UserDefaults.h"
#include "settings/QVKeyChips.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsWidgets.h"
#include "settings/ShortcutRecorder.h"
#include "uikit/KitControl.h"
#include "uikit/KitFocus.h"
#include "uikit/KitPaint.h"
#include "uikit/QVIconButton.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVMenuField.h"
#include "uikit/SlimScroller.h"
#include "uikit/WindowFit.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

// A symbol that runs an action on a click, Space or Return: the close mark of the header, and the pencil that
// starts and stops the recording (on a 30 x 30 chip). Its name is what it does.
class SymbolButton final : public KitControl {
public:
    SymbolButton(QString symbol, QString name, double points, int side, bool chip, std::function<void()> action)
        : KitControl(QAccessible::Button)
        , m_symbol(std::move(symbol))
        , m_name(std::move(name))
        , m_points(points)
        , m_chip(chip)
        , m_action(std::move(action))
    {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
    }

    void press() override
    {
        // Nothing of the button is touched after the action, which may close the sheet or schedule
        // the removal of the card holding this button.
        if (m_action)
            m_action();
    }
    [[nodiscard]] QString ownText() const override { return m_name; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        // The focus ring follows this shape too, so it is needed even where no chip is drawn.
        const QPainterPath shape = KitPaint::rounded(QRectF(rect()), 9);
        if (m_chip) {
            p.setPen(Qt::NoPen);
            p.setBrush(settingsChipColor(theme.scheme));
            p.drawPath(shape);
        }
        KitPaint::symbol(p, m_symbol, QRectF(rect()).center(), m_points, theme.textAt(0.64), 0.55);
        paintFocusRing(p, shape);
    }
    void mouseReleaseEvent(QMouseEvent*) override { press(); }

private:
    QString m_symbol;
    QString m_name;
    double m_points;
    bool m_chip;
    std::function<void()> m_action;
};

// The cards' column paints the sheet's colour under them.
class SheetBody final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), settingsWindowColor(QVTheme::schemeOf(this)));
    }
};

QWidget* modeCard()
{
    // The colour is asked for at each paint, and without a stroke the card has no outline. The
    // caller still has to give the card its layout.
    auto* card = new FilledBox([](const QVTheme& t) { return settingsFieldColor(t.scheme); }, 14);
    return card;
}

QWidget* titled(const QString& title, const QString& detail)
{
    auto* box = new QWidget;
    auto* layout = column(box, 4);
    layout->addWidget(text(title, 14, QFont::DemiBold));
    // Only the detail wraps; the title stays on one line.
    layout->addWidget(quietText(detail, 12, true));
    return box;
}

} // namespace

// Builds the fixed parts first and fills in the cards last. The close function is called without a
// check, so it must be set, and the scheduler is kept by reference, so it must outlive the sheet.
ShortcutsSheet::ShortcutsSheet(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<InputMonitor> keys,
    std::function<void()> close, std::function<void()> hotkeyChanged, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_keys(std::move(keys))
    , m_close(std::move(close))
    , m_model(defaults, std::move(hotkeyChanged))
{
    auto* layout = column(this, 0);

    auto* header = new QWidget;
    auto* headerRow = row(header, 12);
    headerRow->setContentsMargins(26, 24, 26, 18);
    auto* titles = new QWidget;
    auto* titleColumn = column(titles, 5);
    titleColumn->addWidget(
        text(translate(QStringLiteral("Scorciatoie"), QStringLiteral("Shortcuts")), 19, QFont::DemiBold));
    titleColumn->addWidget(quietText(translate(QStringLiteral("Scegli le scorciatoie con cui usare Quenvale."),
                                         QStringLiteral("Choose your preferred shortcuts for using Quenvale.")),
        12.5));
    // The stretch gives the titles all the spare width and so keeps the close mark at the right
    // edge.
    headerRow->addWidget(titles, 1);
    m_firstControl = new SymbolButton(QStringLiteral("xmark"),
        translate(QStringLiteral("Chiudi"), QStringLiteral("Close")), 13, 22, false, [this] { m_close(); });
    headerRow->addWidget(m_firstControl, 0, Qt::AlignTop);
    layout->addWidget(header);

    // Between the header and the footer the cards scroll: on a small screen or at a large scale the sheet is
    // shorter than they are, and its buttons stay in view.
    auto* body = new SheetBody;
    m_cards = column(body, 12);
    m_cards->setContentsMargins(26, 0, 26, 20);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, so long details wrap instead of running out of
    // sight; that is why no horizontal bar is needed.
    scroll->setWidgetResizable(true);
    // Keeps the scroll area itself from taking a place among the Tab stops.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    keepSlimScroller(scroll);
    // The only stretch in the column: the scroll area takes the height that header and footer
    // leave, and gives way first when the sheet is short.
    layout->addWidget(scroll, 1);

    auto* footer = new QWidget;
    // Kept because paintEvent draws the dividing line at its top edge.
    m_footer = footer;
    auto* footerRow = row(footer, 10);
    footerRow->setContentsMargins(26, 18, 26, 18);
    m_reset = softButton(
        translate(QStringLiteral("Ripristina i valori predefiniti"), QStringLiteral("Reset to default")), [this] {
            // This button sits in the footer, which refresh leaves alone, so the cards can be
            // rebuilt at once without a timer.
            m_model.resetToDefaults();
            refresh();
        });
    footerRow->addWidget(m_reset);
    footerRow->addStretch(1);
    m_done = darkButton(translate(QStringLiteral("Fatto"), QStringLiteral("Done")), [this] { m_close(); });
    footerRow->addWidget(m_done);
    layout->addWidget(footer);
    // Must come last: refresh fills m_cards and chains the close mark, the reset button and the
    // done button into the Tab order, so they all have to exist.
    refresh();
}

QSize ShortcutsSheet::sizeHint() const
{
    return { 640, 520 };
}

// Returns as soon as the dialog is shown, without waiting for it to close; the closed callback
// tells the caller of the end. The dialog deletes itself on closing, so the returned pointer must
// not be used after that.
QDialog* ShortcutsSheet::openDialog(QWidget* over, UserDefaults& defaults, Scheduler& scheduler,
    std::shared_ptr<InputMonitor> keys, std::function<void()> hotkeyChanged, std::function<void()> closed)
{
    auto* dialog = new QDialog(over);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(translate(QStringLiteral("Scorciatoie"), QStringLiteral("Shortcuts")));
    // The dialog is a window of its own, so it is given the scheme of the widget it opens over;
    // without one it is left as it is.
    if (over)
        QVTheme::setScheme(dialog, QVTheme::schemeOf(over));
    auto* layout = column(dialog, 0);
    // The lambda may hold the bare dialog pointer because the sheet becomes the dialog's child and
    // goes with it.
    auto* sheet = new ShortcutsSheet(
        defaults, scheduler, std::move(keys), [dialog] { dialog->close(); }, std::move(hotkeyChanged));
    layout->addWidget(sheet);
    // Closing a dialog finishes it, so the close mark, the done button and Escape all lead to this
    // one call.
    QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    // As large as the screen it opens on allows: the cards scroll, the header and the footer stay.
    WindowFit::keepOnScreen(dialog, sheet->sizeHint(), sheet->sizeHint());
    // The sheet opens on its first control, ringed as a focus the keyboard can act on.
    KitFocus::noteFocusReason(sheet->m_firstControl, Qt::TabFocusReason);
    // Set while the dialog is still hidden: Qt remembers the choice and gives the control the
    // focus once the window is active.
    sheet->m_firstControl->setFocus(Qt::TabFocusReason);
    dialog->show();
    return dialog;
}

// Replaces both cards with new ones built from the model, then renews the Tab order. Any change in
// the model that a card displays needs this call to become visible, unless the control already
// shows it.
void ShortcutsSheet::refresh()
{
    // A rebuild one turn later when called from inside a card's own event.
    while (auto* item = m_cards->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // The old card lives until the event loop deletes it, so it is hidden now to keep it
            // from showing beside its replacement.
            widget->hide();
            // A recorder in the card gives up its hold on the dictation shortcut when it is
            // destroyed, so dropping a card in mid-recording does not leave the shortcut off.
            widget->deleteLater();
        }
        // takeAt hands over the layout item, and deleting it does not delete its widget. The
        // stretch at the end has no widget, hence the check above.
        delete item;
    }
    // The old recorder goes with its card. pushToTalkCard sets this again, but only while editing.
    m_recorder = nullptr;
    QWidget* pushToTalk = pushToTalkCard();
    QWidget* handsFree = handsFreeCard();
    m_cards->addWidget(pushToTalk);
    m_cards->addWidget(handsFree);
    m_cards->addStretch(1);
    // Tab goes from the top down: the close button, the cards' controls, then the footer's buttons (the cards
    // are rebuilt after the footer exists).
    QList<QWidget*> order { m_firstControl };
    // The controls come in the order in which they were added to their card, so a new control has
    // to be added where Tab should meet it.
    for (QWidget* card : { pushToTalk, handsFree })
        for (QWidget* control : card->findChildren<QWidget*>())
            if (control->focusPolicy() & Qt::TabFocus)
                order.append(control);
    order << m_reset << m_done;
    // Each call links one pair, so the pairs must be made from front to back. Qt links only
    // widgets of the same window, which is why the cards are put in the layout before this.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Builds the card for the model's present state: the recorder while editing, the key chips
// otherwise, then the refusal if there is one, and the presets.
QWidget* ShortcutsSheet::pushToTalkCard()
{
    auto* card = modeCard();
    auto* layout = column(card, 12);
    layout->setContentsMargins(18, 16, 18, 16);
    auto* top = new QWidget;
    auto* topRow = row(top, 14);
    topRow->addWidget(titled(translate(QStringLiteral("Tieni premuto e detta"), QStringLiteral("Push to talk")),
                          translate(QStringLiteral("Tieni premuto per dire qualcosa di breve."),
                              QStringLiteral("Hold to say something short."))),
        1);
    topRow->addSpacing(12);
    if (m_model.editing()) {
        // Recording starts at once when editing starts; after a refused key the recorder shows its label
        // until a click on it records anew.
        const bool autostart = std::exchange(m_startRecording, false);
        // The true lets Option count as part of the combination. With autostart set, the recorder
        // begins one turn later, when it is already in the card.
        auto* recorder = new ShortcutRecorder(m_keys, m_model.recorderLabel(), true, autostart,
            [this](int keyCode, quint64 flags, const QString& label) {
                m_model.recordCustom(keyCode, flags, label);
                // The recorder reports from inside its own event: the card is rebuilt after it returns.
                QTimer::singleShot(0, this, [this] { refresh(); });
            });
        m_recorder = recorder;
        topRow->addWidget(recorder);
    } else {
        topRow->addWidget(new QVKeyChips(m_model.currentTokens()));
    }
    // Takes 6 off the row's spacing of 14, so the pencil stands 8 from the chips or the recorder.
    topRow->addSpacing(-6);
    const QString record
        = translate(QStringLiteral("Registra una nuova combinazione"), QStringLiteral("Record a new combination"));
    auto* pencil = new SymbolButton(QStringLiteral("pencil"), record, 12, 30, true, [this] { toggleEditing(); });
    pencil->setToolTip(record);
    topRow->addWidget(pencil);
    layout->addWidget(top);

    // Holds a text only after a refusal, so it is tested before it is read; the line disappears at
    // the first rebuild that finds it empty.
    if (m_model.rejected())
        layout->addWidget(dangerText(*m_model.rejected(), 11));
    auto* presets = new QWidget;
    auto* presetRow = row(presets, 10);
    presetRow->addWidget(quietText(translate(QStringLiteral("Preset rapidi"), QStringLiteral("Quick presets")), 12));
    auto* menu = new QVMenuField(m_model.presetOptions(), m_model.hotkeyPreset());
    // The visible label is a separate widget, so the menu is given the same words as its name for
    // screen readers.
    KitAccessibility::nameFromLabel(menu, translate(QStringLiteral("Preset rapidi"), QStringLiteral("Quick presets")));
    connect(menu, &QVMenuField::picked, this, [this](const QVariant& value) {
        m_model.choosePreset(value.toString());
        // The menu is part of the card being replaced, so the rebuild waits until its signal has
        // returned. With the sheet as context, the timer is dropped if the sheet is gone by then.
        QTimer::singleShot(0, this, [this] { refresh(); });
    });
    presetRow->addWidget(menu);
    presetRow->addStretch(1);
    layout->addWidget(presets);
    return card;
}

QWidget* ShortcutsSheet::handsFreeCard()
{
    auto* card = modeCard();
    auto* layout = row(card, 14);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->addWidget(titled(translate(QStringLiteral("Mani libere"), QStringLiteral("Hands-free mode")),
                          translate(QStringLiteral("Con l'interruttore acceso: tieni premuto per dettare, un tocco "
                                                   "singolo detta a mani libere."),
                              QStringLiteral("With this on: hold to dictate, a single tap dictates hands-free."))),
        1);
    layout->addSpacing(12);
    QVM3Switch::Options options;
    options.showsIcons = true;
    options.pill = true;
    auto* toggle = new QVM3Switch(m_model.holdOptionToDictate(), options, m_scheduler);
    KitAccessibility::nameFromLabel(
        toggle, translate(QStringLiteral("Mani libere"), QStringLiteral("Hands-free mode")));
    // No rebuild follows: the switch already shows its new state, and the next refresh reads it
    // back from the model.
    connect(toggle, &QVM3Switch::toggled, this, [this](bool on) { m_model.setHoldOptionToDictate(on); });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return card;
}

void ShortcutsSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QVTheme theme(QVTheme::schemeOf(this));
    // Header and footer paint no background of their own, so this colour shows through them.
    p.fillRect(rect(), settingsWindowColor(theme.scheme));
    // The footer's hairline.
    if (m_footer)
        p.fillRect(QRectF(0, m_footer->geometry().top(), width(), 1), theme.divider());
}

// Sees only the keys that the focused control lets through. A recorder that is recording accepts
// its presses, so Escape then ends the recording and does not climb up to close the sheet.
void ShortcutsSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShortcutsSheet::toggleEditing()
{
    m_model.toggleEditing();
    // Read after the toggle, so it is set on entering editing and cleared on leaving it. The next
    // build of the card uses it up, so a later rebuild, such as the one after a refused key, does
    // not start recording by itself.
    m_startRecording = bool(m_model.editing());
    // The pencil that called this is in the card about to be replaced.
    QTimer::singleShot(0, this, [this] { refresh(); });
}
