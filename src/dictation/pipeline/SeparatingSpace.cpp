/*
 * Decides whether a dictated text needs a space in front, judging by the dictation before it.
 * apply keeps no state and is given that dictation; remember and last hold a single record behind
 * a mutex. A caller must therefore fetch last before remembering the new text, or apply would
 * compare the text with itself.
 */
#include "dictation/pipeline/SeparatingSpace.h"

#include <mutex>

namespace SeparatingSpace {

namespace {
std::mutex& memoryLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<Previous>& memory()
{
    static std::optional<Previous> previous;
    return previous;
}

// Punctuation that attaches to the word before it.
bool attachesToThePrevious(QChar c)
{
    static const QString closing = QStringLiteral(".,;:!?)]}…%”’»");
    return closing.contains(c);
}
} // namespace

QString apply(const QString& text, const std::optional<Previous>& previous, const std::optional<QString>& target,
    std::optional<quint64> window, const QDateTime& now, bool caretKnown)
{
    if (caretKnown || text.isEmpty() || !previous || previous->typed.isEmpty())
        return text;
    // Two unknown targets compare equal and pass. An invalid time must be stopped here, since
    // secsTo returns 0 for it and it would look recent.
    if (previous->target != target || !previous->at.isValid())
        return text;
    if (previous->window && window && *previous->window != *window)
        return text;
    const qint64 age = previous->at.secsTo(now);
    // A negative age means the clock went back. At 179 seconds the space can still be added, at
    // 180 it is not.
    if (age < 0 || age >= windowSeconds)
        return text;
    if (previous->typed.back().isSpace() || text.front().isSpace() || attachesToThePrevious(text.front()))
        return text;
    return QLatin1Char(' ') + text;
}

void remember(const Previous& typed)
{
    const std::lock_guard guard(memoryLock());
    memory() = typed;
}

std::optional<Previous> last()
{
    const std::lock_guard guard(memoryLock());
    return memory();
}

void reset()
{
    const std::lock_guard guard(memoryLock());
    memory().reset();
}

} // namespace SeparatingSpace
