#pragma once

#include "core/SlotInventory.h"

#include <QHash>
#include <QString>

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

class ModelCatalogLookup;
// The model files, as the catalog given knows them.
[[nodiscard]] QString asrModelURL(const ModelCatalogLookup& catalog);
[[nodiscard]] std::optional<QString> cleanupModelURL(const ModelCatalogLookup& catalog);
[[nodiscard]] std::optional<QString> vadModelURL(const ModelCatalogLookup& catalog);
[[nodiscard]] bool hasUsableASRModel(const ModelCatalogLookup& catalog);

// The same, reading the store given (the forms above read the standard store, for callers not handed one yet).
class UserDefaults;
[[nodiscard]] QString userDataDirectory(const UserDefaults& defaults);
[[nodiscard]] QString modelsDirectory(const UserDefaults& defaults);
[[nodiscard]] QString asrModelURL(const UserDefaults& defaults, const ModelCatalogLookup& catalog);
[[nodiscard]] std::optional<QString> cleanupModelURL(const UserDefaults& defaults, const ModelCatalogLookup& catalog);
[[nodiscard]] std::optional<QString> vadModelURL(const UserDefaults& defaults, const ModelCatalogLookup& catalog);
[[nodiscard]] bool hasUsableASRModel(const UserDefaults& defaults, const ModelCatalogLookup& catalog);

// Known recognition corrections, wrong form to right form, loaded once.
[[nodiscard]] const QHash<QString, QString>& asrCorrections();
[[nodiscard]] QHash<QString, QString> loadASRCorrections();
// The parse of the corrections text (tab-separated, "#" comments).
[[nodiscard]] QHash<QString, QString> parseASRCorrections(const QString& text);

// The model catalog's answers that the locations above need. The engines subsystem has the real catalog.
class ModelCatalogLookup {
public:
    virtual ~ModelCatalogLookup() = default;
    // The installed file of the speech-model entry for this tier (unknown tiers mean "best"), none when not installed.
    [[nodiscard]] virtual std::optional<QString> installedASRModelFile(const QString& asrTier) const = 0;
    // Whether that entry counts as installed (an entry without a file does).
    [[nodiscard]] virtual bool isASRModelInstalled(const QString& asrTier) const = 0;
    // The file name of the cleanup-model entry for this tier; none for "none" and unknown tiers.
    [[nodiscard]] virtual std::optional<QString> cleanupModelFileName(const QString& cleanupTier) const = 0;
    // The voice-activity entry's file name.
    [[nodiscard]] virtual std::optional<QString> vadModelFileName() const = 0;
    // The catalog's size check of a model file.
    [[nodiscard]] virtual bool isValidModelFile(const QString& path) const = 0;
};

// No catalog: nothing counts as installed, only the bundled files are found.
class NullModelCatalogLookup final : public ModelCatalogLookup, public NullRole {
public:
    [[nodiscard]] std::optional<QString> installedASRModelFile(const QString& asrTier) const override;
    [[nodiscard]] bool isASRModelInstalled(const QString& asrTier) const override;
    [[nodiscard]] std::optional<QString> cleanupModelFileName(const QString& cleanupTier) const override;
    [[nodiscard]] std::optional<QString> vadModelFileName() const override;
    [[nodiscard]] bool isValidModelFile(const QString& path) const override;
};
