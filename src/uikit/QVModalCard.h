#pragma once

#include <QWidget>

#include <functional>

class KitText;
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
    // The header follows what the card shows (an item renamed or re-dated while the card is open).
    void setHeader(const QString& title, const QString& subtitle);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QVButton* confirmButton() const { return m_confirm; }
    [[nodiscard]] QVButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    KitText* m_title;
    KitText* m_subtitle;
    QVButton* m_cancel;
    QVButton* m_confirm;
};
