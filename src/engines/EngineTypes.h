#pragma once

#include "core/StyleTone.h" // StyleCategory

#include <QString>

#include <optional>

// The kind of target application as the cleanup sees it (the application context of a dictation,
// one to one): it shapes the cleanup prompt and its time-out.
enum class CleanupContext { standard, message, code, terminal };
// "standard", "message", "code" or "terminal".
QString rawValue(CleanupContext context);
std::optional<CleanupContext> cleanupContextFromRaw(const QString& raw);
