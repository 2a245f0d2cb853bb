/*
 * Builds and runs the feedback card: a collapsed invitation that expands into stars and a text
 * field, sends them, then shows a thank-you. Expanding, rating, typing and the send steps change a
 * few state members and then call refresh, which derives visibility, labels, the button's state
 * and the field's height from them. Sending is asynchronous, so the reply is routed through
 * m_alive: a live card updates itself, while for a destroyed one only the owner's completion can
 * still run.
 */
#include "mainwindow/home/HomeFeedbackCard.h"

#include "core/Localization.h"
#include "core/SettingsKeys.h"
#include "mainwindow/home/HomeControls.h"
#include "mainwindow/home/HomeFeedbackSending.h"
#include "mainwindow/home/HomeRules.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVIconButton.h"
#include "uikit/QVMascot.h"
#include "uikit/QVTheme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace {

KitText* displayLine(const QString& text, double points)
{
    auto* line = new KitText(
        text, displayTitleFont(points), [](const QVTheme& t) { return t.text(); }, true);
    line->setLetterSpacing(-0.3);
    line->setMinimumSize(1, 1); // its height follows its width, not its narrowest form
    return line;
}

KitText* secondaryLine(const QString& text)
{
    auto* line = new KitText(
        text, KitPaint::systemFont(13), [](const QVTheme& t) { return t.textAt(0.64); }, true);
    // Same reason as in displayLine: the text's own minimum must not keep the card from narrowing.
    line->setMinimumSize(1, 1);
    return line;
}

// One star of the rating: filled amber from the chosen rating down, an outline otherwise.
class StarButton final : public QWidget {
public:
    // The star keeps no rating of its own: it asks the card through rating at each paint and
    // reports clicks through choose, so all five show one shared value.
    StarButton(int value, std::function<int()> rating, std::function<void(int)> choose)
        : m_value(value)
        , m_rating(std::move(rating))
        , m_choose(std::move(choose))
    {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QVTheme theme(QVTheme::schemeOf(this));
        // With a rating of 3, stars 1 to 3 are filled and 4 and 5 stay outlines; the initial 0
        // fills none.
        const bool filled = m_rating() >= m_value;
        KitPaint::symbol(painter, filled ? QStringLiteral("star.fill") : QStringLiteral("star"),
            QRectF(rect()).center(), 17, filled ? rgba8(224, 163, 46) : theme.textAt(0.22), 0.4);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release inside the star, so dragging off it before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_choose(m_value);
    }

private:
    int m_value;
    std::function<int()> m_rating;
    std::function<void(int)> m_choose;
};

// The free text's frame: background fill and stroke around a borderless editor.
class FieldFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        // Half a pixel of inset puts the 1-wide stroke on pixel centres; on the edge itself,
        // antialiasing would blur it and half would be clipped.
        KitPaint::fillAndStroke(painter, KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10),
            theme.background(), theme.stroke(), 1);
    }
};

} // namespace

// The widgets are created without a parent; adding them to the layouts below makes them
// descendants of the card, which then deletes them.
HomeFeedbackCard::HomeFeedbackCard(HomeFeedbackSending& sender, Scheduler& scheduler, UserDefaults& defaults,
    std::function<void()> onDone, QWidget* parent)
    : QWidget(parent)
    , m_sender(sender)
    , m_scheduler(scheduler)
    , m_defaults(defaults)
    , m_onDone(std::move(onDone))
    , m_alive(std::make_shared<bool>(true))
    , m_form(new QWidget)
    , m_thanks(new QWidget)
    , m_stars(new QWidget)
    , m_textFrame(new FieldFrame)
    , m_field(new QPlainTextEdit)
    , m_action(new QVButton(QString(), { ButtonLook::Style::primary }))
    , m_errorText(new KitText(QString(), KitPaint::systemFont(12), [](const QVTheme&) { return rgba8(232, 114, 76); }))
{
    // Comes before the displayLine calls, which ask for the display font.
    DisplayFonts::registerDisplayFonts();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(0);
    outer->addWidget(m_form);
    outer->addWidget(m_thanks);

    // Thank-you row.
    auto* thanks = new QHBoxLayout(m_thanks);
    thanks->setContentsMargins(0, 0, 0, 0);
    thanks->setSpacing(10);
    thanks->addWidget(new QVMascot(QVMascotPose::festeggia, 42));
    auto* thanksTexts = new QVBoxLayout;
    thanksTexts->setSpacing(2);
    thanksTexts->addWidget(
        displayLine(translate(QStringLiteral("Grazie davvero."), QStringLiteral("Thank you, really.")), 19));
    thanksTexts->addWidget(
        secondaryLine(translate(QStringLiteral("Leggiamo ogni messaggio: orienta la prossima versione."),
            QStringLiteral("We read every message: it shapes the next version."))));
    thanks->addLayout(thanksTexts, 1);

    // The form.
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(3);
    headerTexts->addWidget(displayLine(
        translate(QStringLiteral("Aiutaci a migliorare Quenvale"), QStringLiteral("Help us make Quenvale better")),
        20));
    headerTexts->addWidget(secondaryLine(
        translate(QStringLiteral("Com'è andata finora? Due righe su cosa funziona e cosa no valgono più di mille "
                                 "statistiche."),
            QStringLiteral("How is it going so far? Two lines on what works and what doesn't are worth more than any "
                           "statistic."))));
    header->addLayout(headerTexts, 1);
    auto* close = new QVIconButton(
        { QStringLiteral("xmark"), 22, 11, translate(QStringLiteral("Non ora"), QStringLiteral("Not now")) },
        m_scheduler);
    close->setAction([this] { dismiss(); });
    header->addWidget(close, 0, Qt::AlignTop);
    form->addLayout(header);

    auto* stars = new QHBoxLayout(m_stars);
    stars->setContentsMargins(0, 0, 0, 0);
    stars->setSpacing(6);
    // The lambdas may capture the card because the stars are its descendants and do not outlive
    // it.
    for (int n = 1; n <= 5; ++n)
        stars->addWidget(new StarButton(
            n, [this] { return m_rating; }, [this](int value) { setRating(value); }));
    stars->addStretch(1);
    form->addWidget(m_stars);

    auto* frame = new QVBoxLayout(m_textFrame);
    frame->setContentsMargins(10, 8, 10, 8);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setPlaceholderText(
        translate(QStringLiteral("Cosa miglioreresti?"), QStringLiteral("What would you improve?")));
    m_field->setFont(KitPaint::systemFont(13));
    // Lets the fill painted by FieldFrame show through the editor.
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Tab leaves the field instead of typing a tab (it would trap the keyboard); the question names it.
    m_field->setTabChangesFocus(true);
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->document()->setDocumentMargin(0);
    frame->addWidget(m_field);
    // Typing changes both whether the form can be sent and how tall the field is, so each edit
    // goes through refresh.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    form->addWidget(m_textFrame);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addWidget(m_action);
    actions->addWidget(m_errorText);
    actions->addStretch(1);
    form->addLayout(actions);
    // One button serves both stages. m_expanded is read at click time, so the first click opens
    // the form and later ones send it.
    m_action->setAction([this] {
        if (m_expanded)
            send();
        else
            expand();
    });
    // Brings the widgets to the collapsed state; until here the button has no label and both the
    // form and the thank-you count as visible.
    refresh();
}

// A send callback may still be held by the sender; the cleared flag keeps it from using the card.
HomeFeedbackCard::~HomeFeedbackCard()
{
    *m_alive = false;
}

QString HomeFeedbackCard::text() const
{
    return m_field->toPlainText();
}

bool HomeFeedbackCard::canSend() const
{
    return HomeRules::canSendFeedback(m_rating, text(), m_sending);
}

// One way: nothing sets m_expanded back to false.
void HomeFeedbackCard::expand()
{
    m_expanded = true;
    refresh();
}

void HomeFeedbackCard::setRating(int stars)
{
    m_rating = stars;
    refresh();
}

void HomeFeedbackCard::setText(const QString& text)
{
    // setPlainText emits textChanged, which runs refresh, so no call is needed here.
    m_field->setPlainText(text);
}

void HomeFeedbackCard::send()
{
    // canSend does not look at m_expanded, so a direct call on a collapsed card is stopped here.
    if (!m_expanded || !canSend())
        return;
    // The state is set and shown before the sender is called, so even a reply that comes at once
    // finds the card in its sending state and its result is not overwritten.
    m_sending = true;
    m_error.reset();
    refresh();
    // The reply may come after the card left the screen; the owner's completion still runs then.
    std::weak_ptr<bool> alive = m_alive;
    // Copies of the completion and of the scheduler's address travel with the callback, since
    // members cannot be read once the card is gone. The scheduler outlives the card.
    auto onDone = m_onDone;
    Scheduler* scheduler = &m_scheduler;
    m_sender.sendFeedback(m_rating, text(), [this, alive, onDone, scheduler](bool ok) {
        if (!alive.expired() && *alive.lock()) {
            handleSendResult(ok);
        } else if (ok && onDone) {
            // The same delay as on a live card. A failed send with no card left does nothing, as
            // there is nowhere to show the error.
            scheduler->schedule(doneDelay, onDone);
        }
    });
}

// Success is final and swaps the form for the thank-you. Failure only ends the sending state:
// rating and text stay as they were, so the user can press Send again.
void HomeFeedbackCard::handleSendResult(bool ok)
{
    m_sending = false;
    if (ok) {
        m_sent = true;
        refresh();
        // The scheduled call holds a copy of the completion and not the card, which may be
        // destroyed during the 3 s wait.
        auto onDone = m_onDone;
        m_scheduler.schedule(doneDelay, [onDone] {
            if (onDone)
                onDone();
        });
        return;
    }
    m_error = translate(QStringLiteral("Invio non riuscito — riprova."), QStringLiteral("Couldn't send — try again."));
    refresh();
}

void HomeFeedbackCard::dismiss()
{
    // Stored before the owner is told, and nothing touches the card after m_onDone, which may
    // remove it.
    writeSetting(m_defaults, SettingsKeys::homeFeedbackDismissed, true);
    if (m_onDone)
        m_onDone();
}

// The one place that turns state into widgets. It can be called at any time and in any state, as
// it sets each property anew instead of tracking what changed.
void HomeFeedbackCard::refresh()
{
    m_thanks->setVisible(m_sent);
    m_form->setVisible(!m_sent);
    m_stars->setVisible(m_expanded);
    m_textFrame->setVisible(m_expanded);
    // One line when empty, growing to four; longer text scrolls inside.
    const int lines = std::clamp(m_field->document()->lineCount(), 1, 4);
    // Rounded up so that the last line is not cut. With a spacing of 15.6 a line counts 16, so
    // three lines give 3 * 16 + 4 = 52, and seven are held to four, giving 68.
    const int lineHeight = int(std::ceil(QFontMetricsF(m_field->font()).lineSpacing()));
    m_field->setFixedHeight(lines * lineHeight + 4);
    if (!m_expanded) {
        m_action->setLabel(translate(QStringLiteral("Lascia un feedback"), QStringLiteral("Leave feedback")));
        m_action->setEnabled(true);
    } else {
        m_action->setLabel(m_sending ? translate(QStringLiteral("Invio…"), QStringLiteral("Sending…"))
                                     : translate(QStringLiteral("Invia"), QStringLiteral("Send")));
        m_action->setEnabled(canSend());
    }
    m_errorText->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    // The stars read the rating only when painting, so they need a repaint to show a new one.
    for (QWidget* star : m_stars->findChildren<QWidget*>())
        star->update();
    // Tells the surrounding layout that the card's preferred height may have changed.
    updateGeometry();
}

void HomeFeedbackCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Applied at each show, because the field's palette does not take the theme's colours by
    // itself.
    applyThemeInk(m_field);
}

void HomeFeedbackCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    KitPaint::fillAndStroke(painter, KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18),
        theme.surface(), theme.stroke(), 1);
}
