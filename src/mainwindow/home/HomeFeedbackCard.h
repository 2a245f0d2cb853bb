#pragma once

#include "core/SettingsKeys.h"

#include <QWidget>

#include <functional>
#include <optional>

class HomeFeedbackSending;
class KitText;
class QLabel;
class QPlainTextEdit;
class QVButton;
class QVIconButton;
class Scheduler;
class UserDefaults;

// The home page's invitation to give feedback: collapsed, then a five-star rating and a free text,
// Send, and a thank-you that finishes the card 3 s later. Closing it stores homeFeedbackDismissed.
class HomeFeedbackCard final : public QWidget {
    Q_OBJECT
public:
    static inline const QString dismissedKey = SettingsKeys::homeFeedbackDismissed.name();
    static constexpr std::chrono::milliseconds doneDelay { 3000 };

    // defaults: where a dismissal is kept; it outlives the card, as the sender and the scheduler do.
    HomeFeedbackCard(HomeFeedbackSending& sender, Scheduler& scheduler, UserDefaults& defaults,
        std::function<void()> onDone, QWidget* parent = nullptr);
    ~HomeFeedbackCard() override;

    [[nodiscard]] int rating() const { return m_rating; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool expanded() const { return m_expanded; }
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] bool sent() const { return m_sent; }
    [[nodiscard]] std::optional<QString> error() const { return m_error; }
    [[nodiscard]] bool canSend() const;

    void expand();
    void setRating(int stars);
    void setText(const QString& text);
    void send();
    void dismiss();
    [[nodiscard]] QVButton* actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void handleSendResult(bool ok);
    void refresh();

    HomeFeedbackSending& m_sender;
    Scheduler& m_scheduler;
    UserDefaults& m_defaults;
    std::function<void()> m_onDone;
    int m_rating = 0;
    bool m_expanded = false;
    bool m_sending = false;
    bool m_sent = false;
    std::optional<QString> m_error;
    std::shared_ptr<bool> m_alive;

    QWidget* m_form;
    QWidget* m_thanks;
    QWidget* m_stars;
    QWidget* m_textFrame;
    QPlainTextEdit* m_field;
    QVButton* m_action;
    KitText* m_errorText;
};
