/*
 * Classifies single key strokes and reduces a sequence of them to a verdict on the inserted text.
 * Key::classify works on one stroke without any memory, so the effect of a select-all on the next
 * deletion is left to the caller. computeEditVerdict then looks at the first key, and only when
 * that is a deletion does it add up the run of deletions that starts there.
 */
#include "learning/EditActivity.h"

#include "platform/KeyTable.h"

#include <algorithm>
#include <cmath>

namespace EditActivity {

namespace {
// Zero is a real key code here, so it cannot be used to mean no key.
constexpr int kKeyA = 0;
constexpr int kKeyZ = 6;
constexpr int kKeyU = 32;
constexpr int kKeyReturn = 36;
constexpr int kKeyEnter = 76;
constexpr int kKeyDelete = 51;
constexpr int kKeyForwardDelete = 117;
using namespace KeyTable;
// Flag bits outside this mask are dropped before the chords are compared; otherwise an unrelated
// bit would break the exact match.
constexpr quint64 kModifiers = flagShift | flagControl | flagOption | flagCommand;

// The edit chords of both platforms, matched with exactly these modifiers held: macOS's stored forms (Command) and
// Linux's own (Ctrl, which the key table keeps as Control). Auto-repeats of them say nothing.
struct Chord {
    int keyCode;
    quint64 held;
    Key key;
};
constexpr Chord kChords[] = {
    { kKeyZ, flagCommand, Key::undo() },
    { kKeyZ, flagControl, Key::undo() },
    { kKeyZ, flagCommand | flagShift, Key::other() }, // redo
    { kKeyZ, flagControl | flagShift, Key::other() }, // redo
    { kKeyU, flagControl, Key::deletion(Key::kUnbounded) },
    { kKeyA, flagCommand, Key::selectAll() },
    { kKeyA, flagControl, Key::selectAll() },
};
} // namespace

std::optional<Key> Key::classify(int keyCode, quint64 flags, bool isRepeat)
{
    const quint64 held = flags & kModifiers;
    // Tested before the auto-repeat check, so each repeat of a held Backspace counts as another
    // deletion.
    if (keyCode == kKeyDelete || keyCode == kKeyForwardDelete) {
        if (held & flagCommand)
            return deletion(kUnbounded);
        // The length of the removed word is not known from the key, so a flat 6 characters is
        // counted.
        if (held & (flagControl | flagOption))
            return deletion(6);
        return deletion(1);
    }
    if (isRepeat)
        return std::nullopt;
    for (const Chord& chord : kChords)
        if (chord.keyCode == keyCode && chord.held == held)
            return chord.key;
    // Command with Return still counts as submit; Shift, Control or Option makes it an ordinary
    // key.
    if (keyCode == kKeyReturn || keyCode == kKeyEnter)
        return (held & (flagShift | flagControl | flagOption)) ? other() : submit();
    return other();
}

QString Verdict::text() const
{
    switch (kind) {
    case Kind::trimmed:
        return QStringLiteral("trimmed(deleted: %1)").arg(deleted);
    case Kind::kept:
        return QStringLiteral("kept");
    case Kind::discarded:
        return QStringLiteral("discarded");
    case Kind::none:
        break;
    }
    return QStringLiteral("none");
}

Verdict computeEditVerdict(qint64 insertedLength, const std::vector<Key>& keys)
{
    if (insertedLength < 1 || keys.empty())
        return Verdict::none();
    switch (keys.front().kind) {
    case Key::Kind::undo:
        return Verdict::discarded();
    case Key::Kind::submit:
        return Verdict::kept();
    case Key::Kind::other:
    case Key::Kind::selectAll:
        return Verdict::none();
    case Key::Kind::deletion:
        break;
    }
    qint64 sum = 0;
    for (const Key& key : keys) {
        if (key.kind != Key::Kind::deletion)
            break;
        // Saturates instead of overflowing: with sum at 3, an unbounded deletion exceeds
        // kUnbounded - 3, so the sum becomes kUnbounded and stays there.
        sum = key.units > Key::kUnbounded - sum ? Key::kUnbounded : sum + key.units;
    }
    // For 10 inserted characters the threshold is 8. Seven single deletions give trimmed with 7,
    // while one word deletion and two single ones reach 6 + 1 + 1 = 8 and give discarded.
    const qint64 threshold
        = std::max(qint64(std::ceil(0.8 * double(insertedLength))), std::min<qint64>(insertedLength, 3));
    return sum >= threshold ? Verdict::discarded() : Verdict::trimmed(sum);
}

} // namespace EditActivity
