/*
 * Provides the desktop integration that opens and shows nothing and answers false to each
 * question.
 */
#include "app/shell/DesktopIntegration.h"

namespace {
class NullDesktopIntegration final : public DesktopIntegration {
public:
    void openUrl(const QUrl&) override { }
    // False sends openMicSettings on to explain, which is silent here.
    bool openSoundSettings() override { return false; }
    void explain(const QString&, const QString&) override { }
    bool microphoneAccessible() override { return false; }
    bool accessibilityUsable() override { return false; }
};
} // namespace

std::shared_ptr<DesktopIntegration> DesktopIntegration::makeNull()
{
    return std::make_shared<NullDesktopIntegration>();
}
