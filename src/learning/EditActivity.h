#pragma once

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// What the keys pressed right after an insertion say about it.
namespace EditActivity {

// One classified key stroke.
struct Key {
    // selectAll is never recorded: it turns the deletion that follows it into a deletion of everything.
    enum class Kind { deletion, undo, submit, other, selectAll };
    static constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max();

    Kind kind = Kind::other;
    qint64 units = 0; // characters a deletion removes; kUnbounded for a whole-line or whole-word-run deletion

    static constexpr Key deletion(qint64 units) { return { Kind::deletion, units }; }
    static constexpr Key undo() { return { Kind::undo, 0 }; }
    static constexpr Key submit() { return { Kind::submit, 0 }; }
    static constexpr Key other() { return { Kind::other, 0 }; }
    static constexpr Key selectAll() { return { Kind::selectAll, 0 }; }
    bool operator==(const Key&) const = default;

    // Stored (macOS) key code and NSEvent modifier flags; none for a key that says nothing (an auto-repeat
    // of anything but a deletion).
    [[nodiscard]] static std::optional<Key> classify(int keyCode, quint64 flags, bool isRepeat);
};

// The outcome of one watch.
struct Verdict {
    enum class Kind { trimmed, none, kept, discarded };

    Kind kind = Kind::none;
    qint64 deleted = 0; // trimmed only

    static Verdict trimmed(qint64 deleted) { return { Kind::trimmed, deleted }; }
    static Verdict none() { return { Kind::none, 0 }; }
    static Verdict kept() { return { Kind::kept, 0 }; }
    static Verdict discarded() { return { Kind::discarded, 0 }; }
    bool operator==(const Verdict&) const = default;

    // kept, discarded, trimmed(deleted: N) or none.
    [[nodiscard]] QString text() const;
};

[[nodiscard]] Verdict computeEditVerdict(qint64 insertedLength, const std::vector<Key>& keys);

} // namespace EditActivity
