#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class AudiosSyncer;
class UserDefaults;

// The one-time notice that says audios now sync: shown once a signed-in user finished the
// onboarding, until answered. Only "Keep on" consents; closing the notice answers nothing, and it
// comes back at the next launch, account change or end of the onboarding.
class AudiosSyncIntro final {
public:
    enum class Answer { keepOn, turnOff, dismissed };
    using Ask = std::function<void(std::function<void(Answer)> answered)>;

    AudiosSyncIntro(
        UserDefaults& defaults, std::function<bool()> signedIn, std::shared_ptr<AudiosSyncer> syncer, Ask ask);

    [[nodiscard]] bool isDue() const;
    void show();
    [[nodiscard]] bool isShowing() const { return m_showing; }

    // The notice as a window-modal dialog over the application's active window.
    [[nodiscard]] static Ask dialog();

private:
    void answer(Answer answer);

    UserDefaults& m_defaults;
    std::function<bool()> m_signedIn;
    std::shared_ptr<AudiosSyncer> m_syncer;
    Ask m_ask;
    bool m_showing = false;
};

// The notice's panel: the title, the explanation and the two buttons.
class AudiosSyncIntroPanel final : public QWidget {
    Q_OBJECT
public:
    explicit AudiosSyncIntroPanel(std::function<void(AudiosSyncIntro::Answer)> answered, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
