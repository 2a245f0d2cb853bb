#pragma once

#include "core/SlotInventory.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class KitText;

// What a small alert of this subsystem says: the update offers, the up-to-date and failure notes, the
// feedback prompt and the what's-new note. The first button is the default one (Return).
struct UpdateAlert {
    QString title;
    QString text;
    QStringList buttons;
    QString symbol = QStringLiteral("square.and.arrow.down");

    bool operator==(const UpdateAlert&) const = default;
};

// How an alert is put in front of the user. answer is called once, with the index of the button, -1 when the
// window was closed without one. Tests answer with their own.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual void present(const UpdateAlert& alert, bool activate, std::function<void(int)> answer) = 0;
};

// Nobody to show alerts: each is logged and answered as closed without a button.
class NullAlertPresenter final : public AlertPresenter, public NullRole {
public:
    void present(const UpdateAlert& alert, bool activate, std::function<void(int)> answer) override;
};

// The alert drawn with the kit: the symbol in a rounded tile, the title, the text, the buttons on the right.
// When the window is shorter than the whole text (long release notes on a small screen), the text scrolls
// between the title and the buttons, which stay whole.
class UpdateAlertView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int viewWidth = 440;

    explicit UpdateAlertView(const UpdateAlert& alert, QWidget* parent = nullptr);
    [[nodiscard]] const UpdateAlert& alert() const { return m_alert; }
    // The height that shows the whole text without scrolling.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

Q_SIGNALS:
    // A button was pressed (Return presses the first one), by its index.
    void answered(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    UpdateAlert m_alert;
    KitText* m_body = nullptr;
};

namespace UpdateAlertWindow {
// A window holding the view, not modal: the program goes on while it waits. The view's first button
// answers Return; closing the window answers -1.
void present(const UpdateAlert& alert, bool activate, std::function<void(int)> answer);
// The view in its window (the update bench draws it); the caller owns it.
[[nodiscard]] QWidget* makeWindow(const UpdateAlert& alert, std::function<void(int)> answer);
} // namespace UpdateAlertWindow
