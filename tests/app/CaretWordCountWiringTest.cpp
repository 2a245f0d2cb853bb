// The word count the pipeline reports reaches the caret indicator through the program's own wiring:
// the session control the delegate's services build, the home and the indicator they choose.
#include "dictation/DictationKeyClaims.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DelegateServices.h"
#include "app/wiring/OverlayHomeControl.h"
#include "app/wiring/ProgramDictationServices.h"
#include "core/SettingsKeys.h"
#include "dictation/AudioRecorder.h"
#include "dictation/DictationState.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "overlay/DictationOverlay.h"
#include "overlay/PillLook.h"
#include "overlay/PillOverlayView.h"
#include "platform/AudioCapture.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/DesktopFacilities.h"
#include "platform/Facility.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// No accessible caret in this process: the indicator hands its phase and count to the pill.
TEST(CaretWordCountWiring, ThePipelinesCountShowsInThePillOfTheWritingPhase)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::caretIndicator, true);
    // The program's home, as the launch wires it (its caret indicator's fall-back reaches the pill).
    DelegateServices services = DelegateServices::nulls(UserDefaults::standard());
    services.home = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded()).home;
    AppDelegate delegate(services, UserDefaults::standard());
    delegate.finishLaunching();
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    DictationSessionController session(
        makeSessionServices(UserDefaults::standard(), recorder, delegate.services(), DesktopFacilities::loaded(),
            std::make_shared<DictationKeyClaims>(), delegate.services().capture->sessionSignals()),
        Clock::system(), Scheduler::main(), UserDefaults::standard(), [](const PipelineRun&) {});
    auto* home = dynamic_cast<OverlayHomeControl*>(delegate.services().home.get());
    ASSERT_NE(home, nullptr);

    // The order of a dictation: the state first, then the dictating look.
    session.setState(DictationState::recording);
    home->showDictating();
    PillOverlayView* pill = home->overlay().pillView();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->thinkingPhase(), CaretIndicatorPhase::listening);
    session.setState(DictationState::transcribing);
    session.setState(DictationState::cleaning);
    // What the pipeline calls on the main thread once it has counted the transcript's words.
    PipelineHost& host = session;
    host.ui().setCaretWordCount(8);
    EXPECT_EQ(pill->thinkingPhase(), CaretIndicatorPhase::writing);
    EXPECT_EQ(pill->thinkingWords(), 8);

    session.setState(DictationState::typing);
    session.setState(DictationState::idle);
    home->overlayRefresh();
    EXPECT_FALSE(pill->thinkingPhase().has_value());
    QCoreApplication::processEvents();
    removeSetting(UserDefaults::standard(), SettingsKeys::caretIndicator);
}

} // namespace
