#include "core/DictationLanguageCheck.h"

#include "platform/Log.h"

#include <atomic>

std::optional<QString> NullDictationLanguageCheck::languageOf(const QString&) const
{
    // Said once: without the check every "auto" dictation gets the Italian prompt.
    static std::atomic_bool said = false;
    if (!said.exchange(true))
        qv::log(QStringLiteral("lingua: controllo della lingua non collegato, \"auto\" conta come non inglese"));
    return std::nullopt;
}
