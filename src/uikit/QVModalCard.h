#pragma once

#include <QWidget>

#include <functional>

class QVButton;

// The card of a small dialog: title, optional subtitle, the caller's content, Cancel and Confirm.
// Escape cancels; Return confirms unless confirming is disabled. The card never dismisses itself.
class QVModalCard final : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString subtitle; // empty: none
        QString confirm;
        QString cancel;
    };
    static constexpr double padding = 26;
    static constexpr double radius = 18;

    QVModalCard(const Texts& texts, double width, QWidget* content, QWidget* parent = nullptr);

    void setOnCancel(std::function<void()> action);
    void setOnConfirm(std::function<void()> action);
    void setConfirmDisabled(bool disabled);
    [[nodiscard]] QVButton* confirmButton() const { return m_confirm; }
    [[nodiscard]] QVButton* cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVButton* m_cancel;
    QVButton* m_confirm;
};
