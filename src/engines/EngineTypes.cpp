/*
 * Turns cleanup contexts into raw strings and back, with rawValue as the single table that the
 * reverse lookup compares against.
 */
#include "engines/EngineTypes.h"

QString rawValue(CleanupContext context)
{
    switch (context) {
    case CleanupContext::message: return QStringLiteral("message");
    case CleanupContext::code: return QStringLiteral("code");
    case CleanupContext::terminal: return QStringLiteral("terminal");
    case CleanupContext::standard: break;
    }
    return QStringLiteral("standard");
}

std::optional<CleanupContext> cleanupContextFromRaw(const QString& raw)
{
    // The match is exact and case-sensitive. A new context must join this list, or its string
    // reads back as nothing.
    for (const auto context : {CleanupContext::standard, CleanupContext::message, CleanupContext::code, CleanupContext::terminal})
        if (rawValue(context) == raw)
            return context;
    return std::nullopt;
}
