#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Where the program keeps its data and finds the programs and models it runs. Callers never build
// these paths themselves.

// The support folder ($XDG_DATA_HOME/Quenvale); on first use a folder of the earlier product name
// is moved here when this one does not exist yet.
[[nodiscard]] QString appSupportDirectory();
// The first-use step of the support folder: moves legacyFolder to folder when only the legacy one
// exists, then creates folder. Returns whether the move happened.
bool prepareSupportFolder(const QString& folder, const QString& legacyFolder);
// The per-account data folder: the support folder for "anon", else <support>/users/<scope>.
[[nodiscard]] QString userDataDirectory();
// Creates a folder with its parents the first time this process asks for that path; errors are ignored.
void ensureDirectory(const QString& folder);

[[nodiscard]] QString modelsDirectory();
// The server programs: resources/bin, then PATH, then a developer checkout (always a location).
[[nodiscard]] QString whisperServerURL();
[[nodiscard]] QString llamaServerURL();
[[nodiscard]] QString asrModelURL();
[[nodiscard]] std::optional<QString> cleanupModelURL();
[[nodiscard]] std::optional<QString> vadModelURL();
[[nodiscard]] bool hasUsableASRModel();

// Known recognition corrections, wrong form to right form, loaded once.
[[nodiscard]] const QHash<QString, QString>& asrCorrections();
[[nodiscard]] QHash<QString, QString> loadASRCorrections();
// The parse of the corrections text (tab-separated, "#" comments).
[[nodiscard]] QHash<QString, QString> parseASRCorrections(const QString& text);

// The model catalog's answers that the locations above need. The engines subsystem installs the
// real catalog; until then nothing counts as installed.
struct ModelCatalogLookup {
    // The installed file of the speech-model entry for this tier (unknown tiers mean "best"), none when not installed.
    std::function<std::optional<QString>(const QString& asrTier)> installedASRModelFile;
    // Whether that entry counts as installed (an entry without a file does).
    std::function<bool(const QString& asrTier)> isASRModelInstalled;
    // The file name of the cleanup-model entry for this tier; none for "none" and unknown tiers.
    std::function<std::optional<QString>(const QString& cleanupTier)> cleanupModelFileName;
    // The voice-activity entry's file name.
    std::function<std::optional<QString>()> vadModelFileName;
    // The catalog's size check of a model file.
    std::function<bool(const QString& path)> isValidModelFile;
};
void setModelCatalogLookup(ModelCatalogLookup lookup);
