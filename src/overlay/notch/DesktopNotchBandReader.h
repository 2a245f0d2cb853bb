#pragma once

#include "overlay/notch/NotchBandReader.h"

#include <functional>
#include <utility>

class UserDefaults;

// The desktop as the program reads it: no window of another application (Linux desktops put none in a notch band),
// the notch of the screen the wings would choose, the system time, and the user's coexistence setting in the store
// the start chose.
class DesktopNotchBandReader final : public NotchBandReader {
public:
    // store: the settings store (which outlives the reader), asked for at the first read, not before: the reader is
    // made before a developer mode picks its private store, and opening the store here would pin the user's.
    explicit DesktopNotchBandReader(std::function<const UserDefaults&()> store)
        : m_store(std::move(store))
    {
    }
    [[nodiscard]] std::vector<NotchWindowInfo> windows() const override { return {}; }
    [[nodiscard]] std::optional<NotchBand> band() const override;
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }
    [[nodiscard]] bool enabled() const override;

private:
    std::function<const UserDefaults&()> m_store;
};
