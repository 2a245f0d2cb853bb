#pragma once

#include <QString>

#include <memory>
#include <optional>

// The key bindings of a Wayland compositor that runs commands on its own keys (sway): the program cannot hold a
// global shortcut there, so the user binds the dictation commands in the compositor's configuration.
class CompositorBindings {
public:
    virtual ~CompositorBindings() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // The compositor's name as the user knows it ("sway"); empty when unavailable.
    [[nodiscard]] virtual QString compositorName() const = 0;
    // Where the user's configuration lives, as written in the instructions ("~/.config/sway/config").
    [[nodiscard]] virtual QString configPath() const = 0;
    // The configuration the compositor last loaded; none when it cannot be read now.
    [[nodiscard]] virtual std::optional<QString> loadedConfig() = 0;
    // The compositor's name of an X keysym ("space", "F9"); empty when it has none.
    [[nodiscard]] virtual QString keyName(quint32 keysym) const = 0;

    static std::shared_ptr<CompositorBindings> makeNull();
};
