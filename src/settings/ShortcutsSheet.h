#pragma once

#include "settings/ShortcutsSheetModel.h"

#include <QWidget>

#include <functional>
#include <memory>

class InputMonitor;
class QDialog;
class QVBoxLayout;
class Scheduler;

// The sheet in which the user picks the dictation shortcut: a preset or a recorded combination, and the
// hands-free switch. 640 x 520 on the settings window colour where the screen has room, its cards scrolling where
// it has less; close asks the presenter to close it.
class ShortcutsSheet final : public QWidget {
    Q_OBJECT
public:
    // keys: the desktop's input layer its recorder hears; scheduler, which outlives the sheet, times its switch.
    ShortcutsSheet(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<InputMonitor> keys,
        std::function<void()> close, std::function<void()> hotkeyChanged, QWidget* parent = nullptr);

    // The sheet in a modal dialog over a window, fitted to the screen, its focus on its first control; closed
    // runs when it closes. The dialog deletes itself when closed.
    static QDialog* openDialog(QWidget* over, UserDefaults& defaults, Scheduler& scheduler,
        std::shared_ptr<InputMonitor> keys, std::function<void()> hotkeyChanged, std::function<void()> closed = {});

    [[nodiscard]] ShortcutsSheetModel& model() { return m_model; }
    [[nodiscard]] QSize sizeHint() const override;
    // The control the focus starts on: the header's close button.
    [[nodiscard]] QWidget* firstControl() const { return m_firstControl; }
    // Draws the sheet again from the model (after every change).
    void refresh();
    // Starts or ends editing the dictation shortcut, as the pencil does: editing starts by recording.
    void toggleEditing();

    // The recorder while editing, else none.
    [[nodiscard]] QWidget* recorder() const { return m_recorder; }
    [[nodiscard]] const std::shared_ptr<InputMonitor>& keys() const { return m_keys; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] QWidget* pushToTalkCard();
    [[nodiscard]] QWidget* handsFreeCard();

    Scheduler& m_scheduler;
    std::shared_ptr<InputMonitor> m_keys;
    std::function<void()> m_close;
    ShortcutsSheetModel m_model;
    QVBoxLayout* m_cards = nullptr;
    QWidget* m_recorder = nullptr;
    bool m_startRecording = false; // the next recorder built records at once (editing just began)
    QWidget* m_footer = nullptr;
    QWidget* m_firstControl = nullptr;
    QWidget* m_reset = nullptr;
    QWidget* m_done = nullptr;
};
