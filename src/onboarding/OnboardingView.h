#pragma once

#include "onboarding/OnboardingFlow.h"
#include "uikit/KitPopover.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MicLevelMonitor;
class OnbPushToTalk;
class OnboardingHost;
class QTimer;
class QVFlowBackground;
class QVOnbStepper;

// The onboarding's root view: the background, the phase stepper and the body of the current step,
// the navigation between steps, the permission poll and the mirroring of each step on the dictation
// home. The same view runs the full onboarding and the sign-in-only variant. Main thread only.
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    using Step = OnboardingFlow::Step;

    // The whole state of the first run; the steps write the defaults only when the user confirms.
    struct State {
        Step step = Step::signUp;
        bool improveConsent = true;
        bool micGranted = false;
        bool axGranted = false;
        QString axReason;
        QString micReason;
        bool waitingForBrowser = false;
        QString signInProblem; // why the last browser sign-in could not complete
        QString keyringNotice; // why the sign-in waits on the desktop's keyring, or what became of it
        QString keyLabelBeforeEdit;
        QStringList spokenLanguages;
        QString homeChoice;
        bool showCheck = false;
        QString userName;
        QString profession;
        QString discovery;
        std::optional<QString> pickedLanguage;
        bool languageListOverflows = false;
        bool shortcutsEditorOpen = false;
    };

    // resumed: a later start picks up an onboarding the user had begun (or finished), in the interface
    // language the user had chosen.
    OnboardingView(std::shared_ptr<OnboardingHost> host, std::function<void()> onDone, Step step, bool loginOnly,
        bool resumed = false, QWidget* parent = nullptr);
    ~OnboardingView() override;

    [[nodiscard]] const State& state() const { return m_state; }
    [[nodiscard]] Step step() const { return m_state.step; }
    [[nodiscard]] bool loginOnly() const { return m_loginOnly; }
    [[nodiscard]] QWidget* body() const { return m_body; }
    [[nodiscard]] QVOnbStepper* stepper() const { return m_stepper; }
    [[nodiscard]] QVFlowBackground* background() const { return m_background; }
    [[nodiscard]] MicLevelMonitor& mic() const { return *m_mic; }
    [[nodiscard]] OnbPushToTalk& ptt() const { return *m_ptt; }
    // The highest level the microphone test saw while the key was held last.
    [[nodiscard]] float lastTestPeak() const { return m_testPeak; }

    // Navigation.
    void advance();
    void goBack();
    void pollAccessibility();

    // Step actions (the controls call them; so do tests).
    void startSignIn();
    void sessionChanged();
    void setImproveConsent(bool consent);
    void requestMicrophone();
    void openAccessibilitySettings();
    void beginShortcutEdit();
    void shortcutEditorChanged(bool open);
    void pickHome(bool enabled, const QString& value);
    void confirmHome();
    void pickLanguage(const QString& code);
    void noteLanguageListHeight(double contentHeight, double boxHeight);
    void toggleDiscovery(const QString& label);
    void setUserName(const QString& name);
    void setProfession(const QString& profession);
    void submitSurvey();
    void micTestKeyChanged(bool down);
    // "Change microphone": the list of inputs under the button; none when the host offers none.
    void openMicrophonePicker(QWidget* anchor);
    // An input was chosen: the test goes on from it (the level, while the key is held, is the new input's).
    void microphoneChosen(const QString& name);
    // The list under "Change microphone" while it shows.
    [[nodiscard]] KitPopover* microphonePicker() const { return m_micPicker; }

Q_SIGNALS:
    void stepChanged(OnboardingFlow::Step step);

protected:
    // The window closed (also through the window manager) leaves the microphone test, so dictation is
    // never left suspended; shown again on that step, the test takes the key back.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setStep(Step step);
    [[nodiscard]] Step stepShown(Step step);
    void rebuildBody();
    void syncHomeText();
    void enterStep();
    void leaveStep(Step step);
    void endHomeCheck();
    void refreshSurveyButton();
    void setHomeNotListening();
    [[nodiscard]] bool quiet() const;

    QWidget* signInPage();
    QWidget* chooseHomePage();
    QWidget* nameSurveyPage();
    QWidget* surveyColumn();
    QWidget* languageColumn();
    QWidget* consentPage();
    QWidget* trustPage();
    QWidget* shortcutPage();
    QWidget* testMicPage();
    QWidget* donePage();
    QWidget* singleColumn(QWidget* header, QWidget* middle, QWidget* bottom);
    QWidget* splitLayout(QWidget* left, QWidget* right);

    std::shared_ptr<OnboardingHost> m_host;
    std::function<void()> m_onDone;
    bool m_loginOnly;
    State m_state;
    QVFlowBackground* m_background = nullptr;
    QVOnbStepper* m_stepper = nullptr;
    QPointer<QWidget> m_body;
    QTimer* m_axTimer = nullptr;
    MicLevelMonitor* m_mic = nullptr;
    OnbPushToTalk* m_ptt = nullptr;
    float m_testPeak = 0;
    QPointer<KitPopover> m_micPicker;
    bool m_doneCalled = false;
    // Per body: controls whose look follows the state.
    QList<std::function<void()>> m_refreshers;
    QPointer<QWidget> m_surveyContinue;
};
