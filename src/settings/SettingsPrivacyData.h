#pragma once

#include "core/SlotInventory.h"
#include "platform/Log.h"

#include <QByteArray>

#include <functional>
#include <optional>

// What the data and privacy page does with the user's data beyond this computer's settings: the two-way
// audios sync, the deletion of what it synced, the voice imprint.
class SettingsPrivacyData {
public:
    virtual ~SettingsPrivacyData() = default;
    // False when this build has no audios syncer: the page offers neither the sync nor its deletion.
    [[nodiscard]] virtual bool audiosSyncAvailable() const = 0;
    virtual void switchAudiosSync(bool on) = 0;
    // Deletes the synced audios on the server; done(true) on success, on the main thread.
    virtual void wipeRemoteAudios(std::function<void(bool ok)> done) = 0;
    // The voice imprint as JSON; none when this build cannot make one.
    [[nodiscard]] virtual std::optional<QByteArray> voiceImprint() const = 0;
};

// No audios syncer and no imprint: the page says both are not available in this version.
class NullSettingsPrivacyData final : public SettingsPrivacyData, public NullRole {
public:
    [[nodiscard]] bool audiosSyncAvailable() const override { return false; }
    void switchAudiosSync(bool) override { qv::log(QStringLiteral("impostazioni: nessuna sincronizzazione audio")); }
    void wipeRemoteAudios(std::function<void(bool ok)> done) override
    {
        qv::log(QStringLiteral("impostazioni: nessuna sincronizzazione audio da eliminare"));
        done(false);
    }
    [[nodiscard]] std::optional<QByteArray> voiceImprint() const override { return std::nullopt; }
};
