#include "update/UpdateAlert.h"

#include "platform/Log.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"
#include "uikit/SlimScroller.h"
#include "uikit/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int tileSide = 44;
constexpr QMargins viewMargins(22, 22, 22, 18);

// The text's area asks for no height: the layout gives it what the title and the buttons leave, and the view's
// natural height adds the text's whole height. The text is as tall as its lines at the width left beside the
// scroller, when there is one.
class BodyScroll final : public QScrollArea {
public:
    BodyScroll(KitText* body, QWidget* parent)
        : QScrollArea(parent)
        , m_body(body)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        setFocusPolicy(Qt::NoFocus);
        // The view's background shows through, as around the title.
        viewport()->setAutoFillBackground(false);
        setWidget(body);
        body->setAutoFillBackground(false);
    }

    [[nodiscard]] QSize sizeHint() const override { return { widget()->sizeHint().width(), 0 }; }
    [[nodiscard]] QSize minimumSizeHint() const override { return { 0, 0 }; }

protected:
    // The viewport's resizes come here too: the room is the area's own, whatever was resized.
    void resizeEvent(QResizeEvent* event) override
    {
        const QSize room = contentsRect().size();
        int width = room.width();
        if (m_body->heightForWidth(width) > room.height())
            width -= verticalScrollBar()->sizeHint().width();
        m_body->resize(width, m_body->heightForWidth(width));
        QScrollArea::resizeEvent(event);
    }
    void showEvent(QShowEvent* event) override
    {
        // The scheme is known once the alert sits in its window.
        styleSlimScroller(verticalScrollBar(), this);
        QScrollArea::showEvent(event);
    }

private:
    KitText* m_body;
};

// A window that answers -1 once when it is closed without a button.
class AlertWindow final : public QWidget {
public:
    AlertWindow(const UpdateAlert& alert, std::function<void(int)> answer)
        : m_answer(std::move(answer))
    {
        setWindowTitle(alert.title);
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new UpdateAlertView(alert, this);
        layout->addWidget(m_view);
        connect(m_view, &UpdateAlertView::answered, this, [this](int index) { finish(index); });
        setFixedSize(UpdateAlertView::viewWidth, m_view->heightForWidth(UpdateAlertView::viewWidth));
        // Return answers with the default button as soon as the window has the keyboard.
        m_view->setFocus();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        answerOnce(-1);
        QWidget::closeEvent(event);
    }

private:
    void finish(int index)
    {
        answerOnce(index);
        close();
    }
    void answerOnce(int index)
    {
        if (!m_answer)
            return;
        auto answer = std::move(m_answer);
        m_answer = nullptr;
        answer(index);
    }

    UpdateAlertView* m_view = nullptr;
    std::function<void(int)> m_answer;
};
} // namespace

UpdateAlertView::UpdateAlertView(const UpdateAlert& alert, QWidget* parent)
    : QWidget(parent)
    , m_alert(alert)
{
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(viewMargins);
    outer->setSpacing(16);
    outer->addSpacing(tileSide);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* title = new KitText(
        alert.title, KitPaint::systemFont(15, QFont::Bold), [](const QVTheme& t) { return t.text(); }, true, this);
    column->addWidget(title);
    if (!alert.text.isEmpty()) {
        m_body = new KitText(
            alert.text, KitPaint::systemFont(13), [](const QVTheme& t) { return t.textAt(0.78); }, true);
        column->addWidget(new BodyScroll(m_body, this), 1);
    }
    column->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // The default button sits on the right, the others before it.
    for (qsizetype i = alert.buttons.size() - 1; i >= 0; --i) {
        QVButton::Options options;
        options.style = i == 0 ? ButtonLook::Style::primary : ButtonLook::Style::soft;
        options.compact = true;
        auto* button = new QVButton(alert.buttons[i], options, this);
        button->setObjectName(QStringLiteral("alert-button-%1").arg(i));
        button->setAction([this, index = int(i)] { Q_EMIT answered(index); });
        buttons->insertWidget(1, button);
    }
    column->addLayout(buttons);
    outer->addLayout(column, 1);
}

int UpdateAlertView::heightForWidth(int width) const
{
    const int height = layout()->totalHeightForWidth(width);
    if (!m_body)
        return height;
    // A box layout leaves no spacing beside the tile's spacer.
    const int textWidth = width - viewMargins.left() - viewMargins.right() - tileSide;
    return height + m_body->heightForWidth(textWidth);
}

void UpdateAlertView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    painter.fillRect(rect(), theme.windowBackground());
    const QRectF tile(22, 22, tileSide, tileSide);
    QPainterPath shape;
    shape.addRoundedRect(tile, 12, 12);
    painter.fillPath(shape, theme.violetWash());
    KitPaint::symbol(painter, m_alert.symbol, tile.center(), 22, theme.violet(), 0.6);
}

void UpdateAlertView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_alert.buttons.isEmpty()
        && isSignalConnected(QMetaMethod::fromSignal(&UpdateAlertView::answered))) {
        Q_EMIT answered(0);
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* UpdateAlertWindow::makeWindow(const UpdateAlert& alert, std::function<void(int)> answer)
{
    return new AlertWindow(alert, std::move(answer));
}

void NullAlertPresenter::present(const UpdateAlert& alert, bool, std::function<void(int)> answer)
{
    qv::log(QStringLiteral("aggiornamento: nessuna finestra collegata, avviso non mostrato: ") + alert.title);
    answer(-1);
}

void UpdateAlertWindow::present(const UpdateAlert& alert, bool activate, std::function<void(int)> answer)
{
    QWidget* window = makeWindow(alert, std::move(answer));
    fitAndCentre(window);
    if (!activate) {
        presentUnasked(window, alert.title);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}
