/*
 * Provides the runner for systems without Apple Events and the log text of an outcome. The runner
 * executes nothing: it logs why and answers at once.
 */
#include "platform/AppleScriptRunner.h"

#include "platform/Log.h"

namespace {
class UnavailableAppleScriptRunner final : public AppleScriptRunner {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("Apple Events non esistono su questo sistema"); }
    Outcome run(const QString&, std::chrono::milliseconds) override
    {
        qv::log(QStringLiteral("router applescript: non disponibile — ") + unavailableReason());
        // Done without a result, not a timeout: no script was started, so no limit ran out.
        return Outcome::done(std::nullopt);
    }
};
} // namespace

QString AppleScriptRunner::Outcome::description() const
{
    if (kind == Kind::timeout)
        return QStringLiteral("timeout");
    // An empty text result prints done(""), which stays distinct from done(nil) for no result.
    return result ? QStringLiteral("done(\"%1\")").arg(*result) : QStringLiteral("done(nil)");
}

std::shared_ptr<AppleScriptRunner> AppleScriptRunner::makeNull()
{
    return std::make_shared<UnavailableAppleScriptRunner>();
}
