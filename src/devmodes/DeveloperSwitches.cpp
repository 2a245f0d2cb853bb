/*
 * Turns the process environment into at most one developer mode. The choice walks a fixed table of
 * rows and takes the first one that answers, so a row's place is its priority: with SYNC_SELFTEST
 * and PANELS_PREVIEW both at "1", the sync test is chosen. Each row tests its own variables and
 * builds a DeveloperSwitch with the policy, start and end fixed for that mode. Nothing here runs a
 * mode; the result only describes it. The log names are kept apart from the table, in a switch of
 * their own.
 */
#include "devmodes/DeveloperSwitches.h"

#include <functional>

namespace {

using Env = QProcessEnvironment;

// Callers pass the name without its prefix. The suffix is read as Latin-1, so it should stay plain
// ASCII.
QString var(const char* suffix)
{
    return QStringLiteral("QUENVALE_") + QLatin1String(suffix);
}

// Exact comparison, without trimming: unset, "true", "01" and "1 " with a trailing space all count
// as off.
bool isOne(const Env& env, const char* suffix)
{
    const QString name = var(suffix);
    return env.contains(name) && env.value(name) == QStringLiteral("1");
}

// An unset variable reads as an empty string, so unset and set-to-nothing are both off; other
// text, "0" included, is on.
bool isNonEmpty(const Env& env, const char* suffix)
{
    return !env.value(var(suffix)).isEmpty();
}

// Looser than the two tests above: a variable set to nothing or to "0" still counts.
bool isPresent(const Env& env, const char* suffix)
{
    return env.contains(var(suffix));
}

// Leaves value empty and loadingVariant false; the rows that use them fill them in afterwards. The
// mode has no default in the struct, so it has to be assigned here.
DeveloperSwitch make(DeveloperMode mode, const char* suffix, ActivationPolicy policy, ModeStart start, ModeEnd end)
{
    DeveloperSwitch result;
    result.mode = mode;
    result.variable = var(suffix);
    result.policy = policy;
    result.start = start;
    result.end = end;
    return result;
}

// One row: the test and the switch it gives (the caret and agent-card groups choose inside the row).
struct Row {
    // An empty result means the row is off and lets the search go on; a filled one ends it.
    std::function<std::optional<DeveloperSwitch>(const Env&)> test;
};

// The plain row: a single variable, on only at "1". The switch's value stays empty, since it could
// only say "1" again.
std::optional<DeveloperSwitch> simple(
    const Env& env, const char* suffix, DeveloperMode mode, ActivationPolicy policy, ModeStart start, ModeEnd end)
{
    if (!isOne(env, suffix))
        return std::nullopt;
    return make(mode, suffix, policy, start, end);
}

constexpr auto notSet = ActivationPolicy::notSet;
constexpr auto accessory = ActivationPolicy::accessory;
constexpr auto prohibited = ActivationPolicy::prohibited;
constexpr auto regular = ActivationPolicy::regular;
constexpr auto atOnce = ModeStart::atOnce;
constexpr auto queued = ModeStart::queued;

// Built on the first call and kept for later ones. The lambdas capture nothing, so each search
// reads the environment it is given. A row inserted above another wins whenever both are on.
const std::vector<Row>& rows()
{
    using M = DeveloperMode;
    using E = ModeEnd;
    static const std::vector<Row> table = {
        { [](const Env& e) {
            return simple(e, "SELFIMPROVE_SELFTEST", M::selfImproveSelfTest, notSet, atOnce, E::sleepThenExit);
        } },
        { [](const Env& e) {
            return simple(e, "SYNC_SELFTEST", M::sessionSyncSelfTest, notSet, atOnce, E::sleepThenExit);
        } },
        { [](const Env& e) {
            return simple(e, "AGENT_SELFTEST", M::agentBridgeSelfTest, notSet, atOnce, E::neverReturns);
        } },
        { [](const Env& e) { return simple(e, "AGENT_SERVE", M::agentBridgeServe, notSet, atOnce, E::neverReturns); } },
        { [](const Env& e) {
            return simple(e, "ROUTER_SELFTEST", M::routerSelfTest, accessory, atOnce, E::neverReturns);
        } },
        { [](const Env& e) { return simple(e, "ROUTER_E2E", M::routerE2E, accessory, atOnce, E::neverReturns); } },
        { [](const Env& e) {
            return simple(e, "ANALYTICS_SELFTEST", M::analyticsSelfTest, notSet, atOnce, E::sleepThenExit);
        } },
        { [](const Env& e) {
            return simple(e, "STYLE_SELFTEST", M::styleToneSelfTest, notSet, atOnce, E::sleepThenExit);
        } },
        { [](const Env& e) {
            return simple(e, "CLEANUP_SELFTEST", M::cleanupLevelSelfTest, notSet, atOnce, E::sleepThenExit);
        } },
        // The caret group: probe before show before the queued self-test.
        { [](const Env& e) -> std::optional<DeveloperSwitch> {
            // Past this guard at least one of the three is on, so once the probe and the show are
            // ruled out the last return needs no test of its own.
            if (!isOne(e, "CARET_SELFTEST") && !isOne(e, "CARET_PROBE") && !isOne(e, "CARET_SHOW"))
                return std::nullopt;
            if (isOne(e, "CARET_PROBE"))
                return make(M::caretProbe, "CARET_PROBE", prohibited, atOnce, E::eventLoopThenExit);
            if (isOne(e, "CARET_SHOW"))
                return make(M::caretShow, "CARET_SHOW", prohibited, atOnce, E::eventLoopThenExit);
            // Starts inside the event loop, while the probe and the show start before it and
            // schedule their own work on it.
            return make(M::caretSelfTest, "CARET_SELFTEST", prohibited, queued, E::eventLoopThenExit);
        } },
        // The agent card group: hover before hint before the HUD demo before the self-test.
        { [](const Env& e) -> std::optional<DeveloperSwitch> {
            // The same shape as the caret group. With HUD_SELFTEST and HINT_DEMO both at "1" the
            // hint demo is chosen, and the self-test is reached only when the other three are off.
            if (!isOne(e, "HUD_SELFTEST") && !isOne(e, "HUD_DEMO") && !isOne(e, "HINT_DEMO") && !isOne(e, "HOVER_DEMO"))
                return std::nullopt;
            if (isOne(e, "HOVER_DEMO"))
                return make(M::hudHoverDemo, "HOVER_DEMO", prohibited, queued, E::eventLoopThenExit);
            if (isOne(e, "HINT_DEMO"))
                return make(M::hudHintDemo, "HINT_DEMO", prohibited, queued, E::eventLoopThenExit);
            if (isOne(e, "HUD_DEMO"))
                return make(M::hudDemo, "HUD_DEMO", prohibited, queued, E::eventLoopThenExit);
            return make(M::hudSelfTest, "HUD_SELFTEST", prohibited, queued, E::eventLoopThenExit);
        } },
        { [](const Env& e) { return simple(e, "REPLY_E2E", M::replyE2E, prohibited, queued, E::eventLoopThenExit); } },
        { [](const Env& e) -> std::optional<DeveloperSwitch> {
            // The text is the mode's argument, so there is no "1" to look for: "0" would switch
            // the mode on and be handed over as its value.
            if (!isNonEmpty(e, "BORDO_BENCH"))
                return std::nullopt;
            auto s = make(M::bordoBench, "BORDO_BENCH", prohibited, queued, E::eventLoopThenExit);
            s.value = e.value(var("BORDO_BENCH"));
            return s;
        } },
        { [](const Env& e) {
            return simple(e, "BORDO_REALE", M::bordoLiveMeasure, prohibited, queued, E::eventLoopThenExit);
        } },
        { [](const Env& e) -> std::optional<DeveloperSwitch> {
            // Reading before the presence test is harmless, because an unset variable gives an
            // empty string, which matches neither word. Other values, such as "true", leave the
            // row off and the search goes on.
            const QString v = e.value(var("NOTCH_DEMO"));
            if (!isPresent(e, "NOTCH_DEMO") || (v != QStringLiteral("1") && v != QStringLiteral("hover")))
                return std::nullopt;
            auto s = make(M::notchDemo, "NOTCH_DEMO", prohibited, queued, E::eventLoopThenExit);
            // Kept so the mode can tell "1" from "hover".
            s.value = v;
            return s;
        } },
        { [](const Env& e) -> std::optional<DeveloperSwitch> {
            const QString v = e.value(var("GREET_DEMO"));
            if (!isPresent(e, "GREET_DEMO") || (v != QStringLiteral("1") && v != QStringLiteral("carico")))
                return std::nullopt;
            auto s = make(M::greetingDemo, "GREET_DEMO", prohibited, queued, E::eventLoopThenExit);
            s.value = v;
            // "carico" gives the value "carico" with the flag set; "1" gives the value "1" with
            // the flag clear.
            s.loadingVariant = v == QStringLiteral("carico");
            return s;
        } },
        { [](const Env& e) -> std::optional<DeveloperSwitch> {
            if (!isNonEmpty(e, "UPDATE_BENCH"))
                return std::nullopt;
            // Takes its argument like the BORDO_BENCH row, but runs before the event loop and ends
            // the process itself.
            auto s = make(M::updateBench, "UPDATE_BENCH", notSet, atOnce, E::neverReturns);
            s.value = e.value(var("UPDATE_BENCH"));
            return s;
        } },
        // Presence is enough here: the screenshot generator reads the three variables itself.
        { [](const Env& e) -> std::optional<DeveloperSwitch> {
            // The three share one mode, and the first present in this order is recorded as the
            // variable: ICON_SHEET with OVERLAY_SHOT gives QUENVALE_ICON_SHEET. As presence is
            // enough, even an empty variable here keeps the rows below from being tried.
            for (const char* suffix : { "UI_SHOTS", "ICON_SHEET", "OVERLAY_SHOT" }) {
                if (isPresent(e, suffix))
                    return make(M::uiShots, suffix, prohibited, atOnce, E::exitAtOnce);
            }
            return std::nullopt;
        } },
        { [](const Env& e) {
            return simple(e, "MOCKUP_SELFTEST", M::mockupSelfTest, accessory, atOnce, E::eventLoopThenExit);
        } },
        { [](const Env& e) {
            return simple(e, "ONBOARDING_PREVIEW", M::onboardingPreview, regular, atOnce, E::eventLoopThenExit);
        } },
        { [](const Env& e) {
            return simple(e, "PANELS_PREVIEW", M::panelsPreview, regular, atOnce, E::eventLoopThenExit);
        } },
    };
    return table;
}

} // namespace

// Rows after the first match are not tested, so a second switch that is on is ignored without
// notice. An empty result means that no developer mode was asked for.
std::optional<DeveloperSwitch> DeveloperSwitches::choose(const QProcessEnvironment& environment)
{
    for (const Row& row : rows()) {
        if (auto chosen = row.test(environment))
            return chosen;
    }
    return std::nullopt;
}

QString developerModeName(DeveloperMode mode)
{
    // Every enumerator has its case and there is no default, so a compiler that warns about
    // unhandled enumerators points here when a mode is added. The empty string below is left for
    // values outside the enum.
    switch (mode) {
    case DeveloperMode::selfImproveSelfTest:
        return QStringLiteral("runSelfImproveSelfTest");
    case DeveloperMode::sessionSyncSelfTest:
        return QStringLiteral("runSessionSyncSelfTest");
    case DeveloperMode::agentBridgeSelfTest:
        return QStringLiteral("AgentBridgeSelfTest.run");
    case DeveloperMode::agentBridgeServe:
        return QStringLiteral("AgentBridgeSelfTest.serve");
    case DeveloperMode::routerSelfTest:
        return QStringLiteral("routerSelfTest");
    case DeveloperMode::routerE2E:
        return QStringLiteral("routerE2E");
    case DeveloperMode::analyticsSelfTest:
        return QStringLiteral("runAnalyticsSelfTest");
    case DeveloperMode::styleToneSelfTest:
        return QStringLiteral("StyleToneSelfTest.run");
    case DeveloperMode::cleanupLevelSelfTest:
        return QStringLiteral("CleanupLevelSelfTest.run");
    case DeveloperMode::caretProbe:
        return QStringLiteral("CaretIndicatorSelfTest.runProbe");
    case DeveloperMode::caretShow:
        return QStringLiteral("CaretIndicatorSelfTest.runShow");
    case DeveloperMode::caretSelfTest:
        return QStringLiteral("CaretIndicatorSelfTest.run");
    case DeveloperMode::hudHoverDemo:
        return QStringLiteral("AgentHUDSelfTest.runHoverDemo");
    case DeveloperMode::hudHintDemo:
        return QStringLiteral("AgentHUDSelfTest.runHintDemo");
    case DeveloperMode::hudDemo:
        return QStringLiteral("AgentHUDSelfTest.runHUDDemo");
    case DeveloperMode::hudSelfTest:
        return QStringLiteral("AgentHUDSelfTest.run");
    case DeveloperMode::replyE2E:
        return QStringLiteral("AgentReplyE2E.run");
    case DeveloperMode::bordoBench:
        return QStringLiteral("BordoBench.run");
    case DeveloperMode::bordoLiveMeasure:
        return QStringLiteral("BordoBench.runLiveMeasure");
    case DeveloperMode::notchDemo:
        return QStringLiteral("runNotchDemo");
    case DeveloperMode::greetingDemo:
        return QStringLiteral("notchLanguageGreetingDemo");
    case DeveloperMode::updateBench:
        return QStringLiteral("runUpdateBench");
    case DeveloperMode::uiShots:
        return QStringLiteral("UIShots.run");
    case DeveloperMode::mockupSelfTest:
        return QStringLiteral("runMockupSelfTest");
    case DeveloperMode::onboardingPreview:
        return QStringLiteral("OnboardingView");
    case DeveloperMode::panelsPreview:
        return QStringLiteral("QVPanelsPreview");
    }
    return {};
}
