#pragma once

#include "core/SettingsKeys.h"
#include "onboarding/QVPickerValue.h"

// A picker row's value in a defaults key of the standard store: read at every ask, written at every pick.
template <typename T, typename Stored> class StoredPickerValue final : public QVPickerValue<T> {
public:
    explicit StoredPickerValue(Setting<Stored> key)
        : m_key(key)
    {
    }
    [[nodiscard]] T get() const override { return readSetting(m_key); }
    void set(const T& value) override { writeSetting(m_key, value); }

private:
    Setting<Stored> m_key;
};
