#pragma once

#include <QWidget>

#include <functional>

class KitText;
class QPlainTextEdit;
class QVButton;

// The inline correction editor of a history row: the text area that grows with its text (2 to 7
// lines), the hint, Cancel (Escape) and Save (Ctrl or Super with Return, disabled for blank text).
class CorrectionEditor final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString&)> draftChanged;
        std::function<void()> cancel;
        std::function<void()> save;
    };

    explicit CorrectionEditor(Actions actions, QWidget* parent = nullptr);

    void setDraft(const QString& text);
    [[nodiscard]] QString draft() const;
    void focusText();
    [[nodiscard]] double textAreaHeight() const;
    [[nodiscard]] QPlainTextEdit* textArea() const { return m_text; }
    [[nodiscard]] QVButton* saveButton() const { return m_save; }
    [[nodiscard]] QVButton* cancelButton() const { return m_cancel; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void refresh();

    Actions m_actions;
    QPlainTextEdit* m_text;
    KitText* m_hint;
    QVButton* m_cancel;
    QVButton* m_save;
};
