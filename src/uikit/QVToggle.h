#pragma once

#include "uikit/QVToggleStyle.h"

#include <QWidget>

class KitText;
class QVM3Switch;

// A toggle drawn with a QVToggleStyle: the label, a flexible spacer, the switch. Only the switch
// takes the press; the label is text.
class QVToggle final : public QWidget {
    Q_OBJECT
public:
    // scheduler: times the switch's slide; it outlives the toggle.
    QVToggle(
        const QString& label, bool isOn, const QVToggleStyle& style, Scheduler& scheduler, QWidget* parent = nullptr);

    [[nodiscard]] bool isOn() const;
    void setOn(bool on);
    [[nodiscard]] QVM3Switch* control() const { return m_switch; }
    [[nodiscard]] KitText* label() const { return m_label; }

Q_SIGNALS:
    void toggled(bool isOn);

private:
    KitText* m_label;
    QVM3Switch* m_switch;
};
