#pragma once

#include "platform/AudioDeviceList.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;
class SettingsDesktop;
class SettingsNotices;

// The list of input devices behind the General page's "Change" button. Picking one makes it the sound
// server's default input (the recorder records from it); the program keeps no choice of its own.
class MicPickerPopover final : public QWidget {
    Q_OBJECT
public:
    // devices lists the sound server's inputs, desktop opens the sound settings, notices says when none exist (an
    // empty one gets its Null); named: told the picked device's name, so the page's caption follows at once.
    MicPickerPopover(std::shared_ptr<AudioDeviceList> devices, std::shared_ptr<SettingsDesktop> desktop,
        std::shared_ptr<SettingsNotices> notices, std::function<void(const QString& name)> named,
        QWidget* parent = nullptr);

    [[nodiscard]] const std::shared_ptr<AudioDeviceList>& deviceList() const { return m_list; }
    [[nodiscard]] const QList<AudioDeviceList::Device>& devices() const { return m_devices; }
    [[nodiscard]] const std::optional<QString>& selected() const { return m_selected; }
    // False when the server refused: nothing changes and nothing is said.
    bool selectDevice(const AudioDeviceList::Device& device);

private:
    void rebuild();

    std::shared_ptr<SettingsDesktop> m_desktop;
    std::shared_ptr<SettingsNotices> m_notices;
    std::function<void(const QString&)> m_named;
    std::shared_ptr<AudioDeviceList> m_list;
    QList<AudioDeviceList::Device> m_devices;
    std::optional<QString> m_selected; // the default input's uid
    QVBoxLayout* m_rows;
};
