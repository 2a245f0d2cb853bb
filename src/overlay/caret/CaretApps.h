#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The application lists of the caret locator and font resolver. They keep their macOS identifiers;
// a Linux application id matches through the platform's identity table (and matches itself).
namespace CaretApps {

[[nodiscard]] const QStringList& terminals();
[[nodiscard]] const QStringList& chromiumBased();
[[nodiscard]] const QStringList& browsers();
[[nodiscard]] const QStringList& codeEditors();

// The entry of the list that names this application (its own id, or the macOS id it stands for).
[[nodiscard]] std::optional<QString> matchIn(const QStringList& list, const std::optional<QString>& appId);
[[nodiscard]] inline bool isIn(const QStringList& list, const std::optional<QString>& appId)
{
    return matchIn(list, appId).has_value();
}
// Browser-based applications build their accessibility tree only on request.
[[nodiscard]] bool isChromiumOrElectronApp(const std::optional<QString>& appId);

} // namespace CaretApps
