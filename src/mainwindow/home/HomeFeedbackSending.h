#pragma once

#include <QString>

#include <functional>
#include <memory>

class UserDefaults;

// The feedback request of the home feedback card: rating and text, marked as given on success; done
// runs on the main thread with whether the server took it.
class HomeFeedbackSending {
public:
    virtual ~HomeFeedbackSending() = default;
    virtual void sendFeedback(int rating, const QString& text, std::function<void(bool ok)> done) = 0;

    // Until the feedback service exists: every send fails (log line), so the card says it could not send.
    [[nodiscard]] static std::shared_ptr<HomeFeedbackSending> makeNull();
    // The feedback request, marking the feedback as given in defaults (which outlives it) on success.
    [[nodiscard]] static std::shared_ptr<HomeFeedbackSending> makeReal(UserDefaults& defaults);
};
