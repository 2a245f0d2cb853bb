#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class Clipboard;
class QVButton;
class Scheduler;

// A soft button that offers its text (a link, usually) to the desktop: a small menu under it with
// "Copy" (the clipboard) and "Email" (a mail draft through xdg-email, else a mailto: address).
// Disabled while the text is empty.
class QVSharePicker final : public QWidget {
    Q_OBJECT
public:
    // clipboard: where "Copy" puts the text.
    // scheduler: times its menu's entrance; it outlives the picker.
    QVSharePicker(std::shared_ptr<Clipboard> clipboard, const QString& text, const QString& label, Scheduler& scheduler,
        QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] QVButton* button() const { return m_button; }
    // Opens the menu; nothing when the text is empty or the button is not on screen.
    void press();

    // The two ways out, also used by tests. Each logs what it did; false when it failed.
    static bool copyToClipboard(Clipboard& clipboard, const QString& text);
    static bool openMailDraft(const QString& text);

private:
    Scheduler& m_scheduler;
    std::shared_ptr<Clipboard> m_clipboard;
    QString m_text;
    QVButton* m_button;
};
