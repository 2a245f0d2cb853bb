#pragma once

#include "core/AppFolders.h"

// The model locations' questions answered by the engines' catalog of models, in the models folder.
class CatalogModelLookup final : public ModelCatalogLookup {
public:
    // The models folder is the one the store given names (it must outlive the lookup).
    explicit CatalogModelLookup(const UserDefaults& defaults)
        : m_defaults(&defaults)
    {
    }
    // The same reading the standard store, for the callers not handed one yet.
    CatalogModelLookup();

    [[nodiscard]] std::optional<QString> installedASRModelFile(const QString& asrTier) const override;
    [[nodiscard]] bool isASRModelInstalled(const QString& asrTier) const override;
    [[nodiscard]] std::optional<QString> cleanupModelFileName(const QString& cleanupTier) const override;
    [[nodiscard]] std::optional<QString> vadModelFileName() const override;
    [[nodiscard]] bool isValidModelFile(const QString& path) const override;

private:
    const UserDefaults* m_defaults;
};
