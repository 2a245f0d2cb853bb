#pragma once

#include <QString>

// One developer mode that an environment switch asks for, with what the process does around it.
enum class DeveloperMode {
    selfImproveSelfTest,
    sessionSyncSelfTest,
    agentBridgeSelfTest,
    agentBridgeServe,
    routerSelfTest,
    routerE2E,
    analyticsSelfTest,
    styleToneSelfTest,
    cleanupLevelSelfTest,
    caretProbe,
    caretShow,
    caretSelfTest,
    hudHoverDemo,
    hudHintDemo,
    hudDemo,
    hudSelfTest,
    replyE2E,
    bordoBench,
    bordoLiveMeasure,
    notchDemo,
    greetingDemo,
    updateBench,
    uiShots,
    mockupSelfTest,
    onboardingPreview,
    panelsPreview,
};

// Linux has no activation policies; the value is kept so the modes can decide how visible to be.
enum class ActivationPolicy { notSet, regular, accessory, prohibited };

enum class ModeStart {
    atOnce, // synchronously, before the event loop
    queued, // as the first block of the running event loop
};

enum class ModeEnd {
    sleepThenExit, // the mode returns; sleep 0.5 s, exit 0
    neverReturns, // the mode ends the process itself
    eventLoopThenExit, // the event loop runs; exit 0 if it ever returns
    exitAtOnce, // the mode returns; exit 0 without an event loop
};

struct DeveloperSwitch {
    DeveloperMode mode;
    QString variable; // the variable that turned the mode on
    ActivationPolicy policy = ActivationPolicy::notSet;
    ModeStart start = ModeStart::atOnce;
    ModeEnd end = ModeEnd::sleepThenExit;
    QString value; // handed to the modes that take the variable's value; "carico" selects the loading greeting
    bool loadingVariant = false;

    bool operator==(const DeveloperSwitch&) const = default;
};

// The name of the routine a mode runs, for log lines.
QString developerModeName(DeveloperMode mode);
