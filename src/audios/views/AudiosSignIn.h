#pragma once

#include "core/SlotInventory.h"

// The account as the audios section needs it: whether someone is signed in, and the way to sign in.
class AudiosSignIn {
public:
    virtual ~AudiosSignIn() = default;
    [[nodiscard]] virtual bool signedIn() const = 0;
    // Opens the browser sign-in page.
    virtual void openSignIn() = 0;
};

// A sign-in state fixed in advance (the screenshot scenes, benchmarks); the sign-in page is not opened.
class PresetAudiosSignIn final : public AudiosSignIn {
public:
    explicit PresetAudiosSignIn(bool signedIn)
        : m_signedIn(signedIn)
    {
    }
    [[nodiscard]] bool signedIn() const override { return m_signedIn; }
    void openSignIn() override;

private:
    bool m_signedIn;
};

// No account: nobody is signed in, and the sign-in page cannot be opened from here.
class NullAudiosSignIn final : public AudiosSignIn, public NullRole {
public:
    [[nodiscard]] bool signedIn() const override { return false; }
    void openSignIn() override;
};
