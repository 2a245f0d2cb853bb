/*
 * Resolves where user data, model files and server programs live, and loads the table of
 * recognition corrections. Data paths hang from the support folder, which is settled once, on the
 * first request, and may first be moved from a legacy location. For models, a setting in the given
 * store names a tier, the catalog turns it into a file, and bundled resources fill in where there
 * are some. Overloads without a store forward to the same function with the standard one.
 */
#include "core/AppFolders.h"

#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"
#include "platform/ChildProcess.h"
#include "platform/Log.h"
#include "platform/StoredLines.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <mutex>

namespace {
// The Null catalog says once per run that it answered, so a start that forgot the catalog shows in the log.
void noteNullCatalog()
{
    static std::once_flag noted;
    std::call_once(
        noted, [] { qv::log(QStringLiteral("cartelle: nessun catalogo dei modelli, solo i file inclusi")); });
}

// An empty string means the resource is absent; a directory of that name does not count.
QString resourceFile(const QString& name)
{
    const QString path = resourcesDirectory() + QLatin1Char('/') + name;
    return QFileInfo(path).isFile() ? path : QString();
}

// A server program: shipped in resources/bin, else installed on PATH, else a developer's own build.
QString serverProgram(const QString& name, const QString& checkout)
{
    const QString shipped = resourcesDirectory() + QStringLiteral("/bin/") + name;
    if (QFileInfo(shipped).isExecutable())
        return shipped;
    const QString onPath = findOnPath(name);
    if (!onPath.isEmpty())
        return onPath;
    // This last location is returned without a check, so the path may not exist. For
    // whisper-server it is whisper.cpp/build/bin/whisper-server under the home folder.
    return homeDirectory() + QLatin1Char('/') + checkout + QStringLiteral("/build/bin/") + name;
}

} // namespace

// The move must come before folder is created: once folder exists, the legacy one is no longer
// considered.
bool prepareSupportFolder(const QString& folder, const QString& legacyFolder)
{
    bool moved = false;
    if (!QFileInfo::exists(folder) && QFileInfo::exists(legacyFolder)) {
        // A rename needs the target's parent to exist, which is not given on a fresh system.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        FileError error;
        moved = renameFile(legacyFolder, folder, error);
        qv::log(moved ? QStringLiteral("cartelle: %1 spostata in %2").arg(legacyFolder, folder)
                      : QStringLiteral("cartelle: spostamento di %1 in %2 fallito").arg(legacyFolder, folder));
    }
    QDir().mkpath(folder);
    return moved;
}

QString appSupportDirectory()
{
    // Never destroyed: worker threads (the audios sync, uploads) may still ask for it while the program's
    // static objects are torn down at exit.
    static const QString* const folder = [] {
        const QString support = applicationSupportDirectory();
        prepareSupportFolder(support, QFileInfo(support).dir().filePath(QStringLiteral("Wordfallen")));
        return new QString(support);
    }();
    return *folder;
}

// The scope is read at each call, so after an account switch the next call gives the new account's
// folder. A path kept from before still points to the former account.
QString userDataDirectory(const UserDefaults& defaults)
{
    const QString scope = currentAccountScope(defaults);
    if (scope == QStringLiteral("anon"))
        return appSupportDirectory();
    const QString folder = appSupportDirectory() + QStringLiteral("/users/") + scope;
    ensureDirectory(folder);
    return folder;
}

void ensureDirectory(const QString& folder)
{
    // Never destroyed, for the same reason as the support folder above.
    static auto* const mutex = new std::mutex;
    static auto* const attempted = new QSet<QString>;
    bool inserted = false;
    {
        // The lock covers only the set of paths, not the disk work after it. A path is recorded
        // before its creation is tried, so a failed attempt is not repeated by this process.
        std::lock_guard lock(*mutex);
        if (!attempted->contains(folder)) {
            attempted->insert(folder);
            inserted = true;
        }
    }
    if (inserted)
        QDir().mkpath(folder);
}

QString modelsDirectory(const UserDefaults& defaults)
{
    // A stored folder is returned as it stands, neither checked nor created.
    const QString stored = readSetting(defaults, SettingsKeys::modelsDir);
    if (!stored.isEmpty())
        return stored;
    return appSupportDirectory() + QStringLiteral("/models");
}

QString whisperServerURL()
{
    return serverProgram(QStringLiteral("whisper-server"), QStringLiteral("whisper.cpp"));
}

QString llamaServerURL()
{
    return serverProgram(QStringLiteral("llama-server"), QStringLiteral("llama.cpp"));
}

// Tries the catalog's installed file, then the bundled model, then a fixed place under the home
// folder that is not checked. A path therefore comes back even when no model exists;
// hasUsableASRModel answers whether there is one.
QString asrModelURL(const UserDefaults& defaults, const ModelCatalogLookup& catalog)
{
    if (const auto installed = catalog.installedASRModelFile(readSetting(defaults, SettingsKeys::asrTier)))
        return *installed;
    const QString bundled = resourceFile(QStringLiteral("ggml-model.bin"));
    if (!bundled.isEmpty())
        return bundled;
    return homeDirectory() + QStringLiteral("/whisper.cpp/models/ggml-large-v3-turbo-q8_0.bin");
}

namespace {
// The named file in the models folder, when the catalog finds it a valid model.
std::optional<QString> validModelFile(
    const UserDefaults& defaults, const ModelCatalogLookup& catalog, const std::optional<QString>& fileName)
{
    // The catalog gives no name for a tier that needs no cleanup model, and that none is passed
    // straight on.
    if (!fileName)
        return std::nullopt;
    const QString path = modelsDirectory(defaults) + QLatin1Char('/') + *fileName;
    if (catalog.isValidModelFile(path))
        return path;
    return std::nullopt;
}
} // namespace

std::optional<QString> cleanupModelURL(const UserDefaults& defaults, const ModelCatalogLookup& catalog)
{
    return validModelFile(
        defaults, catalog, catalog.cleanupModelFileName(readSetting(defaults, SettingsKeys::cleanupTier)));
}

// The bundled file comes first here, the reverse of asrModelURL, where an installed model wins
// over the bundled one.
std::optional<QString> vadModelURL(const UserDefaults& defaults, const ModelCatalogLookup& catalog)
{
    const QString bundled = resourceFile(QStringLiteral("ggml-silero-v5.1.2.bin"));
    if (!bundled.isEmpty())
        return bundled;
    return validModelFile(defaults, catalog, catalog.vadModelFileName());
}

// Covers the catalog and the bundled model but not the fallback path under the home folder, so
// asrModelURL can return a path while this says false.
bool hasUsableASRModel(const UserDefaults& defaults, const ModelCatalogLookup& catalog)
{
    if (catalog.isASRModelInstalled(readSetting(defaults, SettingsKeys::asrTier)))
        return true;
    return !resourceFile(QStringLiteral("ggml-model.bin")).isEmpty();
}

// The same in the standard store, for the callers not handed one yet.
QString userDataDirectory()
{
    return userDataDirectory(standardDefaults());
}
QString modelsDirectory()
{
    return modelsDirectory(standardDefaults());
}
QString asrModelURL(const ModelCatalogLookup& catalog)
{
    return asrModelURL(standardDefaults(), catalog);
}
std::optional<QString> cleanupModelURL(const ModelCatalogLookup& catalog)
{
    return cleanupModelURL(standardDefaults(), catalog);
}
std::optional<QString> vadModelURL(const ModelCatalogLookup& catalog)
{
    return vadModelURL(standardDefaults(), catalog);
}
bool hasUsableASRModel(const ModelCatalogLookup& catalog)
{
    return hasUsableASRModel(standardDefaults(), catalog);
}

// Each line is split at its first tab, so a further tab stays in the right form. Nothing is
// trimmed, and when a wrong form appears twice the later line replaces the earlier.
QHash<QString, QString> parseASRCorrections(const QString& text)
{
    QHash<QString, QString> corrections;
    // Only a size hint that spares rehashing while the table fills; a longer list still fits.
    corrections.reserve(4200);
    const auto lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const auto& line : lines) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Index -1 means no tab and 0 an empty wrong form; a tab in last place means an empty
        // right form. Such lines are skipped, while "teh", a tab and "the" maps "teh" to "the".
        if (tab <= 0 || tab == line.size() - 1)
            continue;
        corrections.insert(line.left(tab), line.mid(tab + 1));
    }
    return corrections;
}

// A missing or unreadable file gives an empty table, the same result as a file without
// corrections.
QHash<QString, QString> loadASRCorrections()
{
    const QString path = resourceFile(QStringLiteral("asr-corrections.tsv"));
    if (path.isEmpty())
        return {};
    const auto bytes = readWholeFile(path);
    if (!bytes)
        return {};
    // Line by line: a line that is not UTF-8 costs only its own correction.
    const StoredLines decoded = StoredLines::decode(*bytes);
    if (!decoded.undecodable().isEmpty())
        qv::log(QStringLiteral("asr-corrections: %1 righe non UTF-8 ignorate in %2")
                    .arg(decoded.undecodable().size())
                    .arg(path));
    QStringList lines;
    for (const StoredLines::Line& line : decoded.lines())
        lines << line.text;
    return parseASRCorrections(lines.join(QLatin1Char('\n')));
}

// The first result is kept for the rest of the run, even an empty one, so a changed file is
// noticed only after a restart.
const QHash<QString, QString>& asrCorrections()
{
    static const QHash<QString, QString> corrections = loadASRCorrections();
    return corrections;
}

// With none from here, asrModelURL goes on to the bundled model and then to the home folder path.
std::optional<QString> NullModelCatalogLookup::installedASRModelFile(const QString&) const
{
    noteNullCatalog();
    return std::nullopt;
}

bool NullModelCatalogLookup::isASRModelInstalled(const QString&) const
{
    noteNullCatalog();
    return false;
}

// This none ends validModelFile before any path is built, so cleanupModelURL finds nothing without
// a real catalog.
std::optional<QString> NullModelCatalogLookup::cleanupModelFileName(const QString&) const
{
    noteNullCatalog();
    return std::nullopt;
}

// Without a name, vadModelURL can still succeed, because it looks for the bundled file before
// asking the catalog.
std::optional<QString> NullModelCatalogLookup::vadModelFileName() const
{
    noteNullCatalog();
    return std::nullopt;
}

bool NullModelCatalogLookup::isValidModelFile(const QString&) const
{
    noteNullCatalog();
    return false;
}
