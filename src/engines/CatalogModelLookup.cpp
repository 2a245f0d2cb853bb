/*
 * Answers questions about model files by joining two sources: the catalog, which maps a tier to an
 * entry, and the models folder named by the settings store. The folder is looked up again at each
 * installation query, so no path is cached here.
 */
#include "engines/CatalogModelLookup.h"

#include "core/SettingsKeys.h"
#include "engines/ModelCatalog.h"

#include <QFileInfo>

CatalogModelLookup::CatalogModelLookup()
    : CatalogModelLookup(standardDefaults())
{
}

std::optional<QString> CatalogModelLookup::installedASRModelFile(const QString& asrTier) const
{
    return ModelCatalog::installedURL(ModelCatalog::speechModel(asrTier), ::modelsDirectory(*m_defaults));
}

bool CatalogModelLookup::isASRModelInstalled(const QString& asrTier) const
{
    return ModelCatalog::isInstalled(ModelCatalog::speechModel(asrTier), ::modelsDirectory(*m_defaults));
}

std::optional<QString> CatalogModelLookup::cleanupModelFileName(const QString& cleanupTier) const
{
    const ModelCatalog::Entry& entry = ModelCatalog::cleanupModel(cleanupTier);
    // An entry with an empty file name has no file to look for, so the caller gets nothing rather
    // than an empty string.
    if (entry.fileName.isEmpty())
        return std::nullopt;
    return entry.fileName;
}

std::optional<QString> CatalogModelLookup::vadModelFileName() const
{
    return ModelCatalog::vadModel().fileName;
}

bool CatalogModelLookup::isValidModelFile(const QString& path) const
{
    // The entry is the one whose file this is; a file the catalog does not know is not a model.
    const QString name = QFileInfo(path).fileName();
    // Entries without a file name are skipped, or a path ending in a slash, whose file name is
    // empty, would match them. The first entry with the name decides, even when its check fails.
    for (const auto* list : { &ModelCatalog::speechModels(), &ModelCatalog::cleanupModels() })
        for (const ModelCatalog::Entry& entry : *list)
            if (!entry.fileName.isEmpty() && entry.fileName == name)
                return ModelCatalog::isValidFile(path, entry);
    return name == ModelCatalog::vadModel().fileName && ModelCatalog::isValidFile(path, ModelCatalog::vadModel());
}
