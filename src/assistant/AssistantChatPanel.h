#pragma once

#include "assistant/AssistantChatModel.h"
#include "uikit/QVTheme.h"

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class MainNavigator;
class Scheduler;
class UserDefaults;

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// The chat's fixed colours, by scheme (they do not follow the shared theme).
struct AssistantChatColors {
    QColor panelGround;
    QColor inputBarGround;
    QColor surface;
    QColor hairline;
    QColor secondaryText;
    QColor primaryText;
    QColor backdrop;
    QColor cardShadow;
    QColor accent;
    QColor success;
    QColor failure;
    [[nodiscard]] static AssistantChatColors of(ColorScheme scheme);
};

// A rounded bubble with an optional tail on its bottom edge (right for the user, left otherwise).
namespace QVBubbleShape {
[[nodiscard]] QPainterPath path(const QRectF& rect, bool fromUser, bool tail, double radius);
}

// One dot of the typing row at t seconds: lit (and raised) for 0.25 s of each 0.75 s, 0.1125 s apart.
namespace TypingDot {
[[nodiscard]] bool active(double t, int index);
}

// The chat itself: the message list with proposal cards, results and notes, the typing row, the
// input bar and the close button. Owns its conversation; its bubbles move on scheduler, which outlives it.
class AssistantChatPanel final : public QWidget {
    Q_OBJECT
public:
    AssistantChatPanel(std::function<void()> onClose, AssistantChatModel::Dependencies dependencies,
        Scheduler& scheduler, QWidget* parent = nullptr);

    [[nodiscard]] AssistantChatModel& model() { return *m_model; }
    [[nodiscard]] bool canSend() const;
    void submit();
    [[nodiscard]] QLineEdit* input() const { return m_input; }
    [[nodiscard]] QWidget* sendButton() const { return m_send; }
    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    // The rows shown now, for tests: one entry per row ("user", "assistant", "system", "typing", "mascot").
    [[nodiscard]] QStringList rowKinds() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void scrollToEnd();
    QWidget* messageRow(const AssistantMessage& message, QWidget* parent);
    [[nodiscard]] AssistantChatColors colors() const;

    std::function<void()> m_onClose;
    Scheduler& m_scheduler;
    AssistantChatModel* m_model;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QWidget* m_inputBar;
    QLineEdit* m_input;
    QWidget* m_send;
    QWidget* m_close;
    QStringList m_rowKinds;
    ColorScheme m_builtScheme = ColorScheme::light;
};

// The chat over the main window: a dimmed backdrop that closes it on a click and the 560 by 470 card
// 22 points from the bottom-right corner. Closing fades for 0.16 s, then says closed.
class AssistantOverlay final : public QWidget {
    Q_OBJECT
public:
    // appeared: start fully shown (the screenshot mode) instead of springing in.
    AssistantOverlay(
        QWidget* parent, bool appeared, AssistantChatModel::Dependencies dependencies, Scheduler& scheduler);
    // The assistant over a main window, on the program's services, the settings in defaults and the window's
    // sections: its closing clears the navigator's flag (which takes it away).
    [[nodiscard]] static AssistantOverlay* overMainWindow(
        std::shared_ptr<MainNavigator> navigator, QWidget* parent, UserDefaults& defaults, Scheduler& scheduler);
    [[nodiscard]] static AssistantOverlay* overMainWindow(std::shared_ptr<MainNavigator> navigator, QWidget* parent,
        AssistantChatModel::Dependencies dependencies, Scheduler& scheduler);

    void close();
    [[nodiscard]] AssistantChatPanel* panel() const { return m_panel; }
    [[nodiscard]] QRect cardRect() const;
    [[nodiscard]] QSize sizeHint() const override;
    // Whether the card has finished its entrance.
    [[nodiscard]] double appearance() const { return m_appearance; }

Q_SIGNALS:
    // The closing fade is over.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setAppearance(double value);
    AssistantChatPanel* m_panel;
    double m_appearance = 0;
    bool m_closing = false;
};
