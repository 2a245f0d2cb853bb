#pragma once

#include "settings/SettingsPrivacyData.h"

// The data page's audios sync through the program's audios syncer (when this build made one), and the voice
// imprint of the user's dictations.
class ProgramPrivacyData final : public SettingsPrivacyData {
public:
    // False until the program made its audios syncer, and in a build without one.
    [[nodiscard]] bool audiosSyncAvailable() const override;
    void switchAudiosSync(bool on) override;
    // The request runs off the main thread.
    void wipeRemoteAudios(std::function<void(bool ok)> done) override;
    [[nodiscard]] std::optional<QByteArray> voiceImprint() const override;
};
