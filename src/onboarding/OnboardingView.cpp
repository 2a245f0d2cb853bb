/*
 * Runs the onboarding as one view that swaps a body widget for each step. advance, goBack and the
 * move on from a finished sign-in go through setStep, which leaves the old step, stores the new
 * one in m_state, rebuilds the body, mirrors the step on the dictation home and enters it. The
 * constructor takes a shorter path, rebuildBody and then enterStep. Of the steps, testMic alone
 * has something to undo in leaveStep, so hiding, showing and destroying the view handle it as
 * well. A one-second timer compares the accessibility permission with m_state and runs
 * m_refreshers, which belong to the current body.
 */
#include "onboarding/OnboardingView.h"

#include "core/SettingChanges.h"
#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "core/DesktopLanguage.h"
#include "core/Localization.h"
#include "uikit/InterfaceDirection.h"
#include "core/Settings.h"
#include "onboarding/MockupViews.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingKit.h"
#include "onboarding/OnboardingStepParts.h"
#include "uikit/QVBrandLogo.h"
#include "onboarding/TestMicrophone.h"
#include "onboarding/showcase/QVAppDock.h"
#include "onboarding/QVPickerRows.h"
#include "onboarding/showcase/QVHomeMiniView.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/ChangePopoverButton.h"
#include "uikit/KitControl.h"
#include "uikit/KitPaint.h"
#include "uikit/KitPopover.h"
#include "uikit/QVCheckBurst.h"
#include "uikit/QVConfetti.h"
#include "uikit/QVMascot.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace QVOnbPalette;
using namespace OnbStepParts;
using Step = OnboardingFlow::Step;

OnboardingView::OnboardingView(std::shared_ptr<OnboardingHost> host, std::function<void()> onDone, Step step,
    bool loginOnly, bool resumed, QWidget* parent)
    : QWidget(parent)
    , m_host(std::move(host))
    , m_onDone(std::move(onDone))
    , m_loginOnly(loginOnly)
    , m_mic(new MicLevelMonitor(m_host->microphoneCapture(), this))
    , m_ptt(new OnbPushToTalk(m_host->defaults(), m_host->dictationKeyClaims(), this))
{
    setFixedSize(windowWidth, windowHeight);
    m_state.spokenLanguages = OnboardingFlow::initialSpokenLanguages(m_host->defaults());
    m_state.homeChoice = readSetting(m_host->defaults(), SettingsKeys::uiHome);
    m_state.step = stepShown(step);
    const auto ax = m_host->accessibility();
    m_state.axGranted = ax.granted;
    m_state.axReason = ax.reason;
    const auto mic = m_host->microphone();
    m_state.micGranted = mic.granted;
    m_state.micReason = mic.reason;
    // The full onboarding starts in the desktop's language (English when it is none of the twelve), unless
    // it is picked up again; the language step lets the user change it.
    if (!loginOnly && !resumed && !uiShotsMode())
        setAppLanguage(desktopInterfaceLanguage());
    followInterfaceDirection(this);

    m_background = new QVFlowBackground(this);
    m_background->setGeometry(rect());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stepper = new QVOnbStepper({}, 0, 0, this);
    layout->addWidget(m_stepper);
    // Holds index 1 of the layout, under the stepper, until the first rebuildBody takes it out and
    // puts a body there.
    layout->addStretch(1);

    m_axTimer = new QTimer(this);
    m_axTimer->setInterval(1000);
    connect(m_axTimer, &QTimer::timeout, this, &OnboardingView::pollAccessibility);
    m_axTimer->start();
    connect(m_ptt, &OnbPushToTalk::isDownChanged, this, &OnboardingView::micTestKeyChanged);
    // The peak can only rise here: levels of 0.2, 0.6 and 0.4 leave it 0.4 above the first, at
    // 0.6.
    connect(
        m_mic, &MicLevelMonitor::levelChanged, this, [this](float level) { m_testPeak = std::max(m_testPeak, level); });
    connect(m_host.get(), &OnboardingHost::signedInChanged, this, &OnboardingView::sessionChanged);
    // Queued, so sessionChanged runs from the event loop and not in the middle of the account
    // switch.
    onAccountSwitched(
        m_host->defaults(), this, [this] { sessionChanged(); }, Qt::QueuedConnection);
    // The body comes first because enterStep may run m_refreshers, which rebuildBody clears for
    // the new page. Neither call remembers the step or emits stepChanged; setStep does that for
    // later moves.
    rebuildBody();
    enterStep();
}

// m_mic and m_ptt are children of this view, so Qt deletes them after this body has run and
// leaveStep can still use them. After a hide on the same step this is a second leaveStep.
OnboardingView::~OnboardingView()
{
    // The microphone test's end runs with the view too, so real dictation never stays suspended.
    if (m_state.step == Step::testMic)
        leaveStep(Step::testMic);
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // m_state.step stays testMic, which is how showEvent knows that the test has to be taken up
    // again.
    if (m_state.step == Step::testMic)
        leaveStep(Step::testMic);
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The constructor may already have entered the step before the first show; the watching check
    // avoids starting the key watch twice.
    if (m_state.step == Step::testMic && !m_ptt->watching())
        enterStep();
}

bool OnboardingView::quiet() const
{
    return onboardingPreviewMode() || uiShotsMode();
}

// MARK: navigation

void OnboardingView::advance()
{
    // What a step has to save on Continue is written before the move, while m_state.step still
    // names that step. goBack skips these writes.
    if (m_state.step == Step::nameSurvey)
        OnboardingFlow::commitPickedLanguage(m_host->defaults(), m_state.pickedLanguage);
    if (m_state.step == Step::controlData)
        OnboardingFlow::applyDataSharingChoice(
            m_state.improveConsent, m_host->defaults(), QDateTime::currentDateTimeUtc());
    if (m_state.step == Step::done) {
        if (m_doneCalled)
            return;
        // Set before the callback, so a call that comes back in here while it runs finds the flag
        // and returns. The sign-in-only ending in enterStep shares the flag.
        m_doneCalled = true;
        if (m_onDone)
            m_onDone();
        return;
    }
    if (const auto next = OnboardingFlow::nextStep(m_state.step))
        setStep(*next);
}

void OnboardingView::goBack()
{
    // Without a notched screen stepShown turns chooseHome into nameSurvey, so going back from
    // nameSurvey to chooseHome ends in setStep's same-step return.
    setStep(OnboardingFlow::previousStep(m_state.step));
}

// The home is chosen only where a notch home exists: elsewhere the bar is the home, and the step that would speak
// of a notch is passed (the previews and the screenshots still draw it).
Step OnboardingView::stepShown(Step step)
{
    if (step != Step::chooseHome || m_host->hasNotchedScreen() || quiet())
        return step;
    // More than a lookup: passing the step also makes its choice, in the state, in the settings
    // and on the home. Call this just for a step that is about to be shown.
    m_state.homeChoice = QStringLiteral("bar");
    writeSetting(m_host->defaults(), SettingsKeys::uiHome, m_state.homeChoice);
    if (m_host->hasDelegate())
        m_host->activateHome(m_state.homeChoice);
    return Step::nameSurvey;
}

void OnboardingView::setStep(Step step)
{
    // Replaced before the comparison, so that a passed step which leads back to the current one
    // causes no rebuild.
    step = stepShown(step);
    if (step == m_state.step)
        return;
    const Step previous = m_state.step;
    leaveStep(previous);
    m_state.step = step;
    qv::log(QStringLiteral("onboarding: passo %1").arg(int(step)));
    // Sign-in-only runs, previews and screenshots leave the remembered step alone, so they do not
    // change where a full onboarding resumes.
    if (!m_loginOnly && !quiet())
        OnboardingFlow::rememberStep(m_host->defaults(), step);
    // These three read m_state.step, so they follow its change. enterStep is last: on testMic it
    // sets the home to not listening after syncHomeText has made its own call for the step.
    rebuildBody();
    syncHomeText();
    enterStep();
    Q_EMIT stepChanged(step);
}

void OnboardingView::pollAccessibility()
{
    if (m_state.step != Step::trustPrivacy && m_state.step != Step::shortcutPick)
        return;
    const auto ax = m_host->accessibility();
    // The reason counts too: a permission that stays refused but for another reason still
    // refreshes the controls.
    if (ax.granted == m_state.axGranted && ax.reason == m_state.axReason)
        return;
    m_state.axGranted = ax.granted;
    m_state.axReason = ax.reason;
    for (const auto& refresh : m_refreshers)
        refresh();
}

void OnboardingView::syncHomeText()
{
    if (quiet() || !m_host->hasDelegate())
        return;
    switch (OnboardingFlow::homeCallFor(m_state.step)) {
    case OnboardingFlow::HomeCall::languageTitle:
        m_host->showHomeText(homeTitleLanguage(), false);
        break;
    case OnboardingFlow::HomeCall::reset:
        m_host->resetHome();
        break;
    case OnboardingFlow::HomeCall::resetForMicTest:
        m_host->resetHomeForMicTest();
        break;
    case OnboardingFlow::HomeCall::doneTitle:
        m_host->showHomeText(tr2("Fatto", "You're done"), true);
        break;
    case OnboardingFlow::HomeCall::none:
        break;
    }
}

void OnboardingView::enterStep()
{
    switch (m_state.step) {
    case Step::signUp:
        // Already signed in: the step moves on as soon as it is shown.
        if (m_host->signedIn() && !onboardingPreviewMode())
            QTimer::singleShot(0, this, [this] {
                // Checked again because the user may have left the step or signed out before the
                // event loop got here. The delay also lets the constructor or setStep finish
                // before the view moves on or ends.
                if (m_state.step != Step::signUp || !m_host->signedIn())
                    return;
                if (m_loginOnly) {
                    if (!m_doneCalled && m_onDone) {
                        m_doneCalled = true;
                        m_onDone();
                    }
                } else {
                    setStep(Step::chooseHome);
                }
            });
        break;
    case Step::chooseHome:
        // stepShown passes this step when there is no notch, so this case is left to previews and
        // screenshots. The choice changes in memory alone, and the refreshers then bring the
        // already built page in line with it.
        if (!m_host->hasNotchedScreen())
            m_state.homeChoice = QStringLiteral("bar");
        for (const auto& refresh : m_refreshers)
            refresh();
        break;
    case Step::testMic:
        if (!uiShotsMode())
            m_ptt->start();
        setHomeNotListening();
        break;
    case Step::done:
        // The constructor does not call syncHomeText, so this shows the title when the view opens
        // directly on the last step.
        if (!quiet() && m_host->hasDelegate())
            m_host->showHomeText(tr2("Fatto", "You're done"), true);
        break;
    default:
        break;
    }
}

void OnboardingView::leaveStep(Step step)
{
    if (step == Step::testMic) {
        m_ptt->stop();
        m_mic->stop();
        setHomeNotListening();
    }
}

void OnboardingView::setHomeNotListening()
{
    // The home still needs a level source when it is not listening; this one gives a constant
    // zero.
    if (m_host->hasDelegate())
        m_host->setHomeListening(false, false, [] { return 0.0f; });
}

void OnboardingView::rebuildBody()
{
    // The old refreshers act on controls of the body being dropped, so they must be gone before
    // the poll or enterStep can run them again.
    m_refreshers.clear();
    if (m_body) {
        m_body->hide();
        // Deleted later because the rebuild can start from a control inside this body, such as its
        // back link, whose handler is still running. Hiding it keeps it off the screen until then.
        m_body->deleteLater();
    }
    m_stepper->set(OnboardingFlow::stepperTitles(), int(OnboardingFlow::phaseOf(m_state.step)),
        OnboardingFlow::stepperFraction(m_state.step));
    m_background->setScene(OnboardingFlow::backgroundScene(m_state.step));
    QWidget* body = nullptr;
    // There is no default page: a new step needs its own case, since body is used right after the
    // switch.
    switch (m_state.step) {
    case Step::signUp:
        body = signInPage();
        break;
    case Step::chooseHome:
        body = chooseHomePage();
        break;
    case Step::nameSurvey:
        body = nameSurveyPage();
        break;
    case Step::controlData:
        body = consentPage();
        break;
    case Step::trustPrivacy:
        body = trustPage();
        break;
    case Step::shortcutPick:
        body = shortcutPage();
        break;
    case Step::testMic:
        body = testMicPage();
        break;
    case Step::done:
        body = donePage();
        break;
    }
    body->setParent(this);
    body->setObjectName(QStringLiteral("onboarding-step-%1").arg(int(m_state.step)));
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // takeAt gives up just the layout item; the old widget itself is left to deleteLater.
    delete layout->takeAt(1); // the stretch or the previous body's item
    layout->insertWidget(1, body, 1);
    body->show();
    m_body = body;
}

// MARK: frames

QWidget* OnboardingView::singleColumn(QWidget* header, QWidget* middle, QWidget* bottom)
{
    // Made without a parent; rebuildBody gives one to the step's body. The equal stretches above
    // the header and below the middle centre the two in the space between the back link and the
    // bottom.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(40, 26, 40, 0);
    top->addWidget(new QVOnbBackLink([this] { goBack(); }));
    top->addStretch(1);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addSpacing(24);
    layout->addWidget(header, 0, Qt::AlignHCenter);
    // With no middle its 40-pixel gap goes as well, so the header is centred alone.
    if (middle) {
        layout->addSpacing(40);
        layout->addWidget(middle, 0, Qt::AlignHCenter);
    }
    layout->addSpacing(24);
    layout->addStretch(1);
    if (bottom)
        layout->addWidget(bottom, 0, Qt::AlignHCenter);
    layout->addSpacing(34);
    return page;
}

QWidget* OnboardingView::splitLayout(QWidget* left, QWidget* right)
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* leftColumn = new QWidget;
    // 1200 * 0.46 gives 552 pixels; less the 56-pixel margins on both sides, the left content gets
    // 440. The right column takes the remaining 648.
    leftColumn->setFixedWidth(int(windowWidth * 0.46));
    auto* leftLayout = new QVBoxLayout(leftColumn);
    leftLayout->setContentsMargins(56, 44, 56, 44);
    leftLayout->setSpacing(0);
    // Outside the two equal stretches, so it moves the content 10 pixels below the middle, half of
    // its 20.
    leftLayout->addSpacing(20);
    leftLayout->addStretch(1);
    leftLayout->addWidget(left);
    leftLayout->addStretch(1);
    row->addWidget(leftColumn);
    auto* rightColumn = new QWidget;
    auto* rightLayout = new QVBoxLayout(rightColumn);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(right, 0, Qt::AlignCenter);
    row->addWidget(rightColumn, 1);
    return page;
}
