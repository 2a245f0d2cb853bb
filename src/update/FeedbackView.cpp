/*
 * Lays out the feedback form and its thanks page, sends what the user entered and keeps the window
 * that holds them. User actions change a few state fields, and refresh then derives the button,
 * the error line and the visible page from them. A send goes through an exchangeable sender
 * function and comes back through finishSend, which either turns to the thanks page or shows an
 * error and allows another try. The window controller creates its window once and afterwards only
 * shows and hides it, so the form's state survives closing.
 */
#include "update/FeedbackView.h"

#include "core/L10nState.h"
#include "core/Localization.h"
#include "update/FeedbackClient.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/KitTextField.h"
#include "uikit/QVButton.h"
#include "uikit/QVHeroImage.h"
#include "uikit/QVTheme.h"
#include "uikit/WindowFit.h"
#include "uikit/WindowPlacement.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Five stars, 26 points each, 8 apart; a click on star n chooses n.
class StarRow final : public QWidget {
public:
    static constexpr double starSize = 26;
    static constexpr double spacing = 8;

    // The row keeps no rating of its own: it asks for the value at each paint and passes a click
    // back, so the view remains the only holder of the number.
    StarRow(std::function<int()> rating, std::function<void(int)> choose, QWidget* parent)
        : QWidget(parent)
        , m_rating(std::move(rating))
        , m_choose(std::move(choose))
    {
        // Five stars and the four gaps between them: 5 * 26 + 4 * 8 = 162 wide, and 30 high.
        setFixedSize(int(5 * starSize + 4 * spacing), int(starSize + 4));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        for (int n = 1; n <= 5; ++n) {
            const bool filled = m_rating() >= n;
            // The centres start at 13 and lie 34 apart, so star 3 is drawn around x = 2 * 34 + 13
            // = 81.
            const QPointF centre((n - 1) * (starSize + spacing) + starSize / 2, height() / 2.0);
            KitPaint::symbol(painter, filled ? QStringLiteral("star.fill") : QStringLiteral("star"), centre,
                starSize * 0.9, filled ? QColor(0xF5, 0xC5, 0x18) : theme.textAt(0.45), 0.5);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Each star also owns the gap to its right. A release at x = 70 gives 70 / 34, cut to 2,
        // plus 1, so star 3. The button may be released outside the row: x = 170 gives 6, which
        // the range check drops.
        const int n = int(event->position().x() / (starSize + spacing)) + 1;
        if (n >= 1 && n <= 5)
            m_choose(n);
    }

private:
    std::function<int()> m_rating;
    std::function<void(int)> m_choose;
};

// Lines centred in a fixed width, at the height they need (the thanks page).
class CentredLines final : public QWidget {
public:
    CentredLines(const QFont& font, double opacity, int width, QWidget* parent)
        : QWidget(parent)
        , m_font(font)
        , m_opacity(opacity)
    {
        setFixedWidth(width);
    }
    void setText(const QString& text)
    {
        m_text = text;
        const QFontMetricsF metrics(m_font);
        // Measures the wrapped text in a box of the fixed width and practically unlimited height,
        // then rounds up so that the last line is not clipped. The constructor has to set the
        // width before this runs.
        setFixedHeight(int(std::ceil(metrics.boundingRect(QRectF(0, 0, width(), 1e6), flags, m_text).height())));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(QVTheme(QVTheme::schemeOf(this)).textAt(m_opacity));
        painter.drawText(rect(), flags, m_text);
    }

private:
    // Shared by measuring and painting; if the two used different flags, the lines could break
    // elsewhere than the height was computed for.
    static constexpr int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    QFont m_font;
    double m_opacity;
    QString m_text;
};

KitText* line(const QString& text, const QFont& font, KitText::Ink ink, QWidget* parent, bool wraps = true)
{
    return new KitText(text, font, std::move(ink), wraps, parent);
}
} // namespace

FeedbackView::FeedbackView(UserDefaults* markGivenIn, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_onClose(std::move(onClose))
    , m_sender([markGivenIn](int rating, const QString& text, const QString& email, std::function<void(bool)> done) {
        // Captures the settings pointer and not the view, so a request still running does not
        // depend on the view being alive.
        FeedbackClient::sendFeedback(rating, text, email, markGivenIn, std::move(done));
    })
{
    setFixedSize(viewWidth, viewHeight);
    // The form is added first and becomes page 0, the thanks page becomes page 1; refresh selects
    // them by these numbers.
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    const auto text = [](const QVTheme& t) { return t.text(); };
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    // The texts start empty here and below, because retranslate fills them at the end of the
    // constructor and again at each language change.
    m_question = line(QString(), KitPaint::systemFont(13, QFont::DemiBold), text, form);
    column->addWidget(m_question);
    // The lambdas may hold this because the row is a descendant of the view and is destroyed with
    // it.
    m_stars = new StarRow([this] { return m_rating; }, [this](int n) { setRating(n); }, form);
    column->addWidget(m_stars);
    m_prompt = line(QString(), KitPaint::systemFont(13, QFont::DemiBold), text, form);
    column->addSpacing(4);
    column->addWidget(m_prompt);
    m_editor = new QPlainTextEdit(form);
    m_editor->setObjectName(QStringLiteral("feedback-text"));
    m_editor->setFixedHeight(120);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(KitPaint::systemFont(13));
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Each edit can change whether sending is allowed, so the button's state is derived again
    // every time.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    column->addWidget(m_editor);
    m_email = new KitTextField(FieldLook::Kind::panel, QString(), form);
    m_email->setObjectName(QStringLiteral("feedback-email"));
    column->addWidget(m_email);
    m_privacy = line(
        QString(), KitPaint::systemFont(11), [](const QVTheme& t) { return t.textAt(0.55); }, form);
    column->addWidget(m_privacy);
    m_errorLine = line(
        QString(), KitPaint::systemFont(11), [](const QVTheme&) { return QColor(0xE5, 0x3E, 0x3E); }, form);
    // The error shares the buttons' row: the form has no height to spare in its fixed frame.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The stretch gives the error line all the width the two buttons leave over.
    buttons->addWidget(m_errorLine, 1);
    QVButton::Options soft;
    soft.style = ButtonLook::Style::soft;
    soft.compact = true;
    m_cancel = new QVButton(QString(), soft, form);
    m_cancel->setAction([this] {
        if (m_onClose)
            m_onClose();
    });
    QVButton::Options primary;
    primary.compact = true;
    m_send = new QVButton(QString(), primary, form);
    m_send->setObjectName(QStringLiteral("feedback-send"));
    m_send->setAction([this] { send(); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send);
    // Takes up the spare height, which keeps the button row at the bottom of the form.
    column->addStretch(1);
    column->addLayout(buttons);
    m_pages->addWidget(form);

    auto* thanks = new QWidget(this);
    auto* centre = new QVBoxLayout(thanks);
    centre->setContentsMargins(20, 20, 20, 20);
    centre->setSpacing(12);
    centre->addStretch(1);
    auto* heart = new QVHeroImage(
        QStringLiteral("hero-heart"), 192, 36, QStringLiteral("heart.fill"), QColor(232, 114, 76), thanks);
    centre->addWidget(heart, 0, Qt::AlignHCenter);
    m_thanksTitle = line(QString(), KitPaint::systemFont(17, QFont::Bold), text, thanks, false);
    centre->addWidget(m_thanksTitle, 0, Qt::AlignHCenter);
    // The lines wrap at 440 - 80 = 360 points, well inside the page's margins of 20 on each side.
    m_thanksText = new CentredLines(KitPaint::systemFont(13), 0.7, viewWidth - 80, thanks);
    centre->addWidget(m_thanksText, 0, Qt::AlignHCenter);
    m_close = new QVButton(QString(), primary, thanks);
    m_close->setAction([this] {
        if (m_onClose)
            m_onClose();
    });
    centre->addWidget(m_close, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    m_pages->addWidget(thanks);

    // Passing this as the context ends the connection when the view is destroyed, although the
    // language state is shared and lives on.
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] { retranslate(); });
    // Has to come last: this call and the refresh inside it touch widgets of both pages.
    retranslate();
}

void FeedbackView::retranslate()
{
    m_question->setText(
        translate(QStringLiteral("Come valuti Quenvale?"), QStringLiteral("How would you rate Quenvale?")));
    m_prompt->setText(translate(QStringLiteral("Cosa non va? Cosa miglioreresti?"),
        QStringLiteral("What's not working? What would you improve?")));
    m_email->setPlaceholderText(translate(QStringLiteral("Email (facoltativa, se vuoi una risposta)"),
        QStringLiteral("Email (optional, if you'd like a reply)")));
    m_privacy->setText(translate(
        QStringLiteral("Inviamo solo: valutazione, testo, email se inserita, versione app e sistema. Nient'altro."),
        QStringLiteral(
            "We only send: rating, text, your email if you enter one, app version and system. Nothing else.")));
    m_cancel->setLabel(translate(QStringLiteral("Annulla"), QStringLiteral("Cancel")));
    m_thanksTitle->setText(translate(QStringLiteral("Grazie davvero."), QStringLiteral("Thank you, really.")));
    // The header knows this member only as a QWidget, since CentredLines is local to this file.
    // The cast holds as long as the constructor assigns no other type to it.
    static_cast<CentredLines*>(m_thanksText)
        ->setText(translate(QStringLiteral("Ogni feedback viene letto e orienta la prossima versione."),
            QStringLiteral("Every message is read and shapes the next version.")));
    m_close->setLabel(translate(QStringLiteral("Chiudi"), QStringLiteral("Close")));
    refresh();
}

// Brings the widgets in line with the rating, sending, sent and error fields. Code that changes
// one of these fields must call it afterwards, or the screen keeps the old state.
void FeedbackView::refresh()
{
    m_send->setLabel(sendLabel());
    m_send->setEnabled(canSend());
    m_errorLine->setText(m_error.value_or(QString()));
    m_pages->setCurrentIndex(m_sent ? 1 : 0);
    m_stars->update();
    // Repaints the view itself too, because its paintEvent draws the message's frame only while
    // the form is showing.
    update();
}

// A rating or a message is enough: 4 stars with an empty editor can be sent, and so can a text
// with no stars. During a send the answer is no.
bool FeedbackView::canSend() const
{
    return !m_sending && (m_rating > 0 || !FeedbackClient::trimmedBlanks(m_editor->toPlainText()).isEmpty());
}

QString FeedbackView::sendLabel() const
{
    return m_sending ? translate(QStringLiteral("Invio…"), QStringLiteral("Sending…"))
                     : translate(QStringLiteral("Invia feedback"), QStringLiteral("Send feedback"));
}

void FeedbackView::setRating(int stars)
{
    // A value out of range is ignored, so a rating once chosen can change but does not return to
    // 0.
    if (stars < 1 || stars > 5)
        return;
    m_rating = stars;
    refresh();
}

void FeedbackView::setText(const QString& text)
{
    // Setting the text emits textChanged, which runs refresh through the connection made in the
    // constructor.
    m_editor->setPlainText(text);
}

void FeedbackView::setEmail(const QString& email)
{
    m_email->setText(email);
}

void FeedbackView::send()
{
    // The Return key gets here without passing the button, so its enabled state is no protection.
    // This check also stops a second send while one is under way.
    if (!canSend())
        return;
    // Set before the sender is called, because a sender given through setSender may complete at
    // once; setting it afterwards would undo what finishSend did.
    m_sending = true;
    m_error.reset();
    refresh();
    // The answer can arrive after the view is gone; the pointer is then null and the answer is
    // dropped.
    QPointer<FeedbackView> weak(this);
    m_sender(m_rating, m_editor->toPlainText(), m_email->text(), [weak](bool ok) {
        if (weak)
            weak->finishSend(ok);
    });
}

// Ends the sending state in both cases. After a failure the entered rating, text and address are
// still in place and canSend allows another try. After a success m_sent stays set, so the form
// does not come back.
void FeedbackView::finishSend(bool ok)
{
    m_sending = false;
    if (ok)
        m_sent = true;
    else
        m_error = translate(QStringLiteral("Invio non riuscito — controlla la connessione e riprova."),
            QStringLiteral("Couldn't send — check your connection and try again."));
    refresh();
}

void FeedbackView::keyPressEvent(QKeyEvent* event)
{
    // Return is the default action of the page shown; in the message it still starts a new line.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_sent) {
            if (m_onClose)
                m_onClose();
        } else {
            // No check is needed here: send returns by itself when the form is empty or a request
            // is running.
            send();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void FeedbackView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    painter.fillRect(rect(), theme.windowBackground());
    // The thanks page needs only the background, as the message's frame belongs to the form.
    if (m_sent)
        return;
    // The message's text follows the scheme the view is drawn in.
    if (m_editor->palette().color(QPalette::Text) != theme.text()) {
        // Reached only when the colour differs from the scheme's, so an ordinary repaint does not
        // set the palette and cause further updates.
        QPalette palette = m_editor->palette();
        palette.setColor(QPalette::Text, theme.text());
        palette.setColor(QPalette::PlaceholderText, theme.textAt(0.4));
        m_editor->setPalette(palette);
    }
    // The message's frame: a 6-point rounded rectangle in the secondary colour at 30 %.
    const QRectF frame = QRectF(m_editor->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5);
    // The frame's coordinates come from the form page; they hold in the view as well because that
    // page fills it without margins.
    QPainterPath path;
    path.addRoundedRect(frame, 6, 6);
    painter.setPen(QPen(theme.textAt(0.3), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

FeedbackWindowController::~FeedbackWindowController()
{
    // The window has no parent widget to delete it, so the controller must. Before the first show
    // the pointer is null, and deleting that does nothing.
    delete m_window;
}

void FeedbackWindowController::show()
{
    if (!m_window) {
        m_window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        m_window->setWindowTitle(
            translate(QStringLiteral("Il tuo parere su Quenvale"), QStringLiteral("Your feedback on Quenvale")));
        QWidget* window = m_window;
        // Closing only hides the window, so the typed text stays for the next show.
        m_view = new FeedbackView(&m_defaults, [window] { window->hide(); });
        // Its size where the screen has room for it; on a smaller screen or at a larger scale the view scrolls.
        const QSize size(FeedbackView::viewWidth, FeedbackView::viewHeight);
        WindowFit::holdScrolling(m_window, m_view);
        WindowFit::keepOnScreen(m_window, size, size);
        // Caps the window at 440 by 400, the fixed size of the view.
        m_window->setMaximumSize(size);
    }
    bringWindowToFront(m_window);
}

void FeedbackWindowController::hide()
{
    // Before the first show there is no window to hide.
    if (m_window)
        m_window->hide();
}
