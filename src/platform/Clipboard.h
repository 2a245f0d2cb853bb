#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

// The system clipboard. The change count goes up at every change of the contents, the program's
// own and other clients', so a caller can tell whether the clipboard still holds what it put there.
class Clipboard {
public:
    // Every representation of the contents: (type, data) in the order the owner offers them.
    struct Snapshot {
        QList<QPair<QString, QByteArray>> items;
        [[nodiscard]] bool isEmpty() const { return items.isEmpty(); }
    };

    virtual ~Clipboard() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // None when the contents could not be read in time.
    [[nodiscard]] virtual std::optional<Snapshot> snapshot() = 0;
    [[nodiscard]] virtual std::optional<QString> text() = 0;
    // Clears the clipboard and puts plain text on it; the change count after the write, none on failure.
    virtual std::optional<quint64> setText(const QString& text) = 0;
    // Puts back saved contents (an empty snapshot clears the clipboard).
    virtual bool restore(const Snapshot& snapshot) = 0;
    [[nodiscard]] virtual quint64 changeCount() const = 0;

    static std::shared_ptr<Clipboard> makeNull();
};

// The PRIMARY selection, a second clipboard that xterm and its kin paste with Shift+Insert. The loader
// installs it beside the clipboard (until then it is a Null clipboard); the start hands it to its injector, through
// which the paster and the screen reads reach it.
class PrimarySelection final {
public:
    [[nodiscard]] static std::shared_ptr<Clipboard> get();
    // Returns the previous one.
    static std::shared_ptr<Clipboard> install(std::shared_ptr<Clipboard> selection);
};
