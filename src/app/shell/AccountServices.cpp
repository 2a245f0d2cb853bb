/*
 * Account services that keep no state and answer no to every query, the administrator one through
 * the base class's default; calls that take a completion run it before they return, so a caller
 * waiting on it still goes on.
 */
#include "app/shell/AccountServices.h"

namespace {
class NullAccountServices final : public AccountServices {
public:
    void refreshConnectorTermsIfDue(bool force) override { Q_UNUSED(force) }
    void startMCPSync() override { }
    void restoreSession(std::function<void()> done) override
    {
        if (done)
            done();
    }
    bool hasSignedInUser() const override { return false; }
    bool hasAuthToken() const override { return false; }
    bool hasStoredAuthEmail() const override { return false; }
    void openSignIn() override { }
    void completeSignIn(
        const QString&, const QString&, const QString&, std::function<void(std::optional<QString>)> done) override
    {
        // A string, not none: none would tell the caller that the sign-in completed.
        if (done)
            done(QString());
    }
    void startConnectivityMonitor() override { }
    void pingUsageIfDue() override { }
    void startTeamDictionary() override { }
};
} // namespace

std::shared_ptr<AccountServices> AccountServices::makeNull()
{
    return std::make_shared<NullAccountServices>();
}
