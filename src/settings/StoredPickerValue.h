#pragma once

#include "core/SettingsKeys.h"
#include "onboarding/QVPickerValue.h"

// A picker row's value in a defaults key of a store: read at every ask, written at every pick. The store outlives
// the value.
template <typename T, typename Stored> class StoredPickerValue final : public QVPickerValue<T> {
public:
    StoredPickerValue(UserDefaults& defaults, Setting<Stored> key)
        : m_defaults(defaults)
        , m_key(key)
    {
    }
    [[nodiscard]] T get() const override { return readSetting(m_defaults, StoredSetting<Stored>(m_key)); }
    void set(const T& value) override { writeSetting(m_defaults, StoredSetting<Stored>(m_key), value); }

private:
    UserDefaults& m_defaults;
    Setting<Stored> m_key;
};
