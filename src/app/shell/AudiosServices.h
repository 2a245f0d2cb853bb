#pragma once

#include <memory>

// The two-way audios sync and its live channel.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class AudiosServices {
public:
    virtual ~AudiosServices() = default;
    // Applies the sync identity, schedules a run after 3 s and opens the live channel.
    virtual void startAudiosSync() = 0;
    virtual void showAudiosSyncIntro() = 0;
    // After an account change: the new account's sync identity, and a run at once.
    virtual void applySyncIdentity() { }
    // At quit: the sync stops before the program's objects go.
    virtual void stopAudiosSync() { }

    [[nodiscard]] static std::shared_ptr<AudiosServices> makeNull();
};
