#pragma once

#include "mainwindow/DictationToggleLook.h"

#include <QWidget>

#include <functional>

class QVM3Switch;
class Scheduler;
class UserDefaults;

// The top bar's pill that pauses and resumes dictation for the whole program. It shows the setting
// dictationEnabled (true when absent) and follows every change of it;
// only the switch inside takes clicks. The setting itself is written by the program's global switch
// (setGlobal); without one the pill only shows its own value and the toast. It reads the setting in defaults; its
// switch moves on scheduler. Both outlive it.
class QVDictationToggle final : public QWidget {
    Q_OBJECT
public:
    QVDictationToggle(
        UserDefaults& defaults, Scheduler& scheduler, std::function<void(bool)> setGlobal, QWidget* parent = nullptr);

    [[nodiscard]] bool isOn() const { return m_on; }
    // The user's change: shows it, hands it to the global switch, then raises the toast.
    void setOn(bool on);
    // Reads the setting into the pill; nothing else (no toast).
    void reloadFromSettings();
    [[nodiscard]] DictationToggleLook look() const;
    // The track of the switch, in the pill's coordinates.
    [[nodiscard]] QRect switchTrack() const;
    [[nodiscard]] QVM3Switch* switchControl() const { return m_switch; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();

    UserDefaults& m_defaults;
    std::function<void(bool)> m_setGlobal;
    bool m_on;
    QVM3Switch* m_switch;
};
