#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class KitText;
class KitTextField;
class QPlainTextEdit;
class QStackedLayout;
class QVButton;
class UserDefaults;

// The feedback form: five stars, a message, an optional e-mail address and the send button; after a
// successful send, the thanks page for the rest of the run. Texts follow the UI language live.
class FeedbackView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int viewWidth = 440;
    static constexpr int viewHeight = 400;

    // rating, text, e-mail, then the completion with the success flag (the feedback request by default).
    using Sender = std::function<void(int, const QString&, const QString&, std::function<void(bool)>)>;

    // markGivenIn: where the default sender remembers a sent feedback (none: nowhere), which outlives the view.
    FeedbackView(UserDefaults* markGivenIn, std::function<void()> onClose, QWidget* parent = nullptr);
    void setSender(Sender sender) { m_sender = std::move(sender); }

    void setRating(int stars);
    void setText(const QString& text);
    void setEmail(const QString& email);
    void send();
    void finishSend(bool ok);

    [[nodiscard]] int rating() const { return m_rating; }
    [[nodiscard]] bool isSending() const { return m_sending; }
    [[nodiscard]] bool isSent() const { return m_sent; }
    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] QString sendLabel() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void refresh();

    std::function<void()> m_onClose;
    Sender m_sender;
    int m_rating = 0;
    bool m_sending = false;
    bool m_sent = false;
    std::optional<QString> m_error;

    QStackedLayout* m_pages = nullptr;
    KitText* m_question = nullptr;
    QWidget* m_stars = nullptr;
    KitText* m_prompt = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    KitTextField* m_email = nullptr;
    KitText* m_privacy = nullptr;
    KitText* m_errorLine = nullptr;
    QVButton* m_cancel = nullptr;
    QVButton* m_send = nullptr;
    KitText* m_thanksTitle = nullptr;
    QWidget* m_thanksText = nullptr;
    QVButton* m_close = nullptr;
};

// The one feedback window of the run, which the program's start builds: created at the first show, centred then,
// hidden (not destroyed) when closed, so a request under way still lands in its form. It goes with its owner.
class FeedbackWindowController final {
public:
    // defaults: where a sent feedback is remembered (outlives the controller).
    explicit FeedbackWindowController(UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    ~FeedbackWindowController();
    FeedbackWindowController(const FeedbackWindowController&) = delete;
    FeedbackWindowController& operator=(const FeedbackWindowController&) = delete;

    void show();
    void hide();
    [[nodiscard]] QWidget* window() const { return m_window; }
    [[nodiscard]] FeedbackView* view() const { return m_view; }

private:
    UserDefaults& m_defaults;
    QWidget* m_window = nullptr;
    FeedbackView* m_view = nullptr;
};
