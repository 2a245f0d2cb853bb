#include "update/UpdateAlert.h"

#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"
#include "uikit/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int tileSide = 44;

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
        m_view->setOnAnswer([this](int index) { finish(index); });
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
    outer->setContentsMargins(22, 22, 22, 18);
    outer->setSpacing(16);
    outer->addSpacing(tileSide);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* title = new KitText(
        alert.title, KitPaint::systemFont(15, QFont::Bold), [](const QVTheme& t) { return t.text(); }, true, this);
    column->addWidget(title);
    if (!alert.text.isEmpty())
        column->addWidget(new KitText(
            alert.text, KitPaint::systemFont(13), [](const QVTheme& t) { return t.textAt(0.78); }, true, this));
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
        button->setAction([this, index = int(i)] {
            if (m_answer)
                m_answer(index);
        });
        buttons->insertWidget(1, button);
    }
    column->addLayout(buttons);
    outer->addLayout(column, 1);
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
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_alert.buttons.isEmpty() && m_answer) {
        m_answer(0);
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* UpdateAlertWindow::makeWindow(const UpdateAlert& alert, std::function<void(int)> answer)
{
    return new AlertWindow(alert, std::move(answer));
}

void UpdateAlertWindow::present(const UpdateAlert& alert, bool activate, std::function<void(int)> answer)
{
    QWidget* window = makeWindow(alert, std::move(answer));
    if (!activate)
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    fitAndCentre(window);
    window->show();
    window->raise();
    if (activate)
        window->activateWindow();
}
