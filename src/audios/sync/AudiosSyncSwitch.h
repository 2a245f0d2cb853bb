#pragma once

#include "core/SlotInventory.h"

class UserDefaults;

// The user's audios-sync switch and their answer to the sync notice (no run before it).
class AudiosSyncSwitch {
public:
    virtual ~AudiosSyncSwitch() = default;
    [[nodiscard]] virtual bool enabled() const = 0;
    [[nodiscard]] virtual bool consented() const = 0;
    // The sync turns itself off around a remote wipe and on again after it.
    virtual void setEnabled(bool on) = 0;
};

// The switch and the answer as stored in the defaults.
class DefaultsAudiosSyncSwitch final : public AudiosSyncSwitch {
public:
    explicit DefaultsAudiosSyncSwitch(UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    [[nodiscard]] bool enabled() const override;
    [[nodiscard]] bool consented() const override;
    void setEnabled(bool on) override;

private:
    UserDefaults& m_defaults;
};

// A switch fixed in advance (the screenshot scenes, benchmarks): changing it changes nothing.
class PresetAudiosSyncSwitch final : public AudiosSyncSwitch {
public:
    PresetAudiosSyncSwitch(bool enabled, bool consented)
        : m_enabled(enabled)
        , m_consented(consented)
    {
    }
    [[nodiscard]] bool enabled() const override { return m_enabled; }
    [[nodiscard]] bool consented() const override { return m_consented; }
    void setEnabled(bool) override { }

private:
    bool m_enabled;
    bool m_consented;
};

// No switch: the sync is off, and the log says why when it is turned.
class NullAudiosSyncSwitch final : public AudiosSyncSwitch, public NullRole {
public:
    [[nodiscard]] bool enabled() const override { return false; }
    [[nodiscard]] bool consented() const override { return false; }
    void setEnabled(bool on) override;
};
