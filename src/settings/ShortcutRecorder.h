#pragma once

#include "settings/ShortcutCapture.h"
#include "uikit/KitControl.h"

#include <functional>
#include <memory>

class InputMonitor;

// A box that records one key press with its modifiers. A click (or autostart) starts recording; the next
// key press is reported (Escape only stops), and losing the focus stops silently. Where the input layer
// runs, keys come from it, so a combination that another client (or this program) holds as a global
// shortcut is still seen; elsewhere from the window's own key events. Modifier presses alone and keys
// the key table does not know record nothing.
class ShortcutRecorder final : public KitControl {
    Q_OBJECT
public:
    using OnRecord = std::function<void(int keyCode, quint64 flags, const QString& label)>;

    // keys: the desktop's input layer (an unavailable one leaves the recorder to the window's key events).
    ShortcutRecorder(std::shared_ptr<InputMonitor> keys, const QString& label, bool allowsOption, bool autostart,
        OnRecord onRecord, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    void setCurrentLabel(const QString& label);
    [[nodiscard]] QString currentLabel() const { return m_currentLabel; }
    [[nodiscard]] bool isRecording() const { return m_recording; }
    void setRecording(bool recording);
    // One key press as the recorder sees it (both sources end here).
    void handlePress(int keyCode, quint64 flags);
    // The text shown now.
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize sizeHint() const override { return { 150, 32 }; }
    // Space, Return or a screen reader's press starts the recording, as a click does.
    void press() override { setRecording(true); }
    [[nodiscard]] QString accessibleValue() const override { return shownText(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    [[nodiscard]] bool monitorDelivers() const;
    // Recording on or off, and the dictation shortcut off or live again with it.
    void setRecordingState(bool recording);
    // As wide as the longer of its label and its prompt.
    void fitTexts();
    [[nodiscard]] static QFont textFont();
    void hold(bool on);

    OnRecord m_onRecord;
    bool m_allowsOption;
    QString m_currentLabel;
    bool m_recording = false;
    bool m_holding = false; // the dictation shortcut is off: recording, or the recorded keys still down
    std::shared_ptr<InputMonitor> m_monitor;
    bool m_monitorRunning = false;
};
