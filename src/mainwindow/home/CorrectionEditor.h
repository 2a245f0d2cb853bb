#pragma once

#include <QWidget>

class KitText;
class QPlainTextEdit;
class QVButton;

// The inline correction editor of a history row: the text area that grows with its text (2 to 7
// lines), the hint, Cancel (Escape) and Save (Ctrl or Super with Return, disabled for blank text).
class CorrectionEditor final : public QWidget {
    Q_OBJECT
public:
    explicit CorrectionEditor(QWidget* parent = nullptr);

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

Q_SIGNALS:
    void draftChanged(const QString& draft);
    void cancelRequested();
    // Only for a draft that may be saved.
    void saveRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void refresh();

    QPlainTextEdit* m_text;
    KitText* m_hint;
    QVButton* m_cancel;
    QVButton* m_save;
};
