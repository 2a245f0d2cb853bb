#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class EngineEnvironment;

// The backend's cleanup endpoint: one blocking request with the prompt, answered with a text.
namespace CloudCleanup {
QUrl cloudCleanupURL(const EngineEnvironment& environment);
// The cleaned text of a 2xx reply with a non-empty "text", or nothing. A request that runs
// out of time is cancelled.
std::optional<QString> cleanCloud(
    const EngineEnvironment& environment, const QString& prompt, const QString& token, std::chrono::seconds timeout);
} // namespace CloudCleanup
