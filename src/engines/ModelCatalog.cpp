#include "engines/ModelCatalog.h"

#include "core/AppFolders.h"
#include "platform/AppPaths.h"

#include <QFileInfo>

#ifndef QV_WEB_BASE
#define QV_WEB_BASE "https://app.quenvale.app"
#endif

namespace ModelCatalog {
namespace {
const QString kWhisperRepository = QStringLiteral("ggerganov/whisper.cpp");

Entry entry(const char* id, const char* label, const char* detail, const char* fileName, const QString& repository,
            qint64 size)
{
    const QString file = QString::fromUtf8(fileName);
    return Entry{QString::fromUtf8(id), QString::fromUtf8(label), QString::fromUtf8(detail), file,
                 hubFile(hubBase(), repository, file), size, {}};
}
} // namespace

QUrl publicHubBase() { return QUrl(QStringLiteral("https://huggingface.co")); }
QString hubMirrorHost() { return QStringLiteral("hf-mirror.com"); }

QUrl hubBaseFor(const std::optional<QString>& override)
{
    if (!override)
        return publicHubBase();
    const QUrl base(override->trimmed(), QUrl::StrictMode);
    const QString host = base.host();
    const bool loopback = host == QStringLiteral("127.0.0.1") || host == QStringLiteral("localhost")
                          || host == QStringLiteral("::1");
    const bool secure = base.scheme() == QStringLiteral("https") || (base.scheme() == QStringLiteral("http") && loopback);
    if (!base.isValid() || host.isEmpty() || !secure || base.hasQuery() || base.hasFragment())
        return QUrl();
    return base;
}

QUrl hubBase()
{
    static const QUrl base = [] {
        std::optional<QString> override;
        if (qEnvironmentVariableIsSet("QUENVALE_MODEL_HUB_BASE"))
            override = qEnvironmentVariable("QUENVALE_MODEL_HUB_BASE");
        return hubBaseFor(override);
    }();
    return base;
}

QUrl hubFile(const QUrl& hub, const QString& repository, const QString& fileName)
{
    if (!hub.isValid())
        return QUrl();
    QUrl url = hub;
    QString path = hub.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1Char('/') + repository + QStringLiteral("/resolve/main/") + fileName);
    return url;
}

const QList<Entry>& speechModels()
{
    static const QList<Entry> list = {
        entry("fast", "Veloce", "574 MB · ottimo, più leggero e veloce", "ggml-large-v3-turbo-q5_0.bin",
              kWhisperRepository, 574041195),
        entry("best", "Precisa", "834 MB · ottima accuratezza (consigliata)", "ggml-large-v3-turbo-q8_0.bin",
              kWhisperRepository, 874188075),
        entry("max", "Massima", "3.1 GB · accuratezza massima, ~2× più lento", "ggml-large-v3.bin", kWhisperRepository,
              3095033483),
    };
    return list;
}

const QList<Entry>& cleanupModels()
{
    static const QList<Entry> list = {
        Entry{QStringLiteral("none"), QStringLiteral("Nessuna"),
              QStringLiteral("0 MB · solo trascrizione, punteggiatura base, nessun download"), QString(),
              QUrl(QStringLiteral(QV_WEB_BASE)), 0, {}},
        entry("light", "Leggera", "1.1 GB · filler e punteggiatura, veloce", "qwen2.5-1.5b-instruct-q4_k_m.gguf",
              QStringLiteral("Qwen/Qwen2.5-1.5B-Instruct-GGUF"), 1117320736),
        entry("full", "Completa", "2.5 GB · qualità massima (consigliata)", "gemma-3-4b-it-Q4_K_M.gguf",
              QStringLiteral("ggml-org/gemma-3-4b-it-GGUF"), 2489757856),
    };
    return list;
}

const Entry& vadModel()
{
    static const Entry vad = entry("vad", "Rilevamento voce", "865 KB · distingue la voce dal rumore",
                                   "ggml-silero-v5.1.2.bin", QStringLiteral("ggml-org/whisper-vad"), 885098);
    return vad;
}

const Entry& speechModel(const QString& id)
{
    for (const auto& e : speechModels())
        if (e.id == id)
            return e;
    return speechModels().at(1);
}

const Entry& cleanupModel(const QString& id)
{
    for (const auto& e : cleanupModels())
        if (e.id == id)
            return e;
    return cleanupModels().at(0);
}

QString developerModelsDirectory()
{
    static const QString folder = homeDirectory() + QStringLiteral("/whisper.cpp/models");
    return folder;
}

bool isValidFile(const QString& path, const Entry& entry)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    const qint64 size = info.size();
    if (entry.expectedSize > 0)
        return size == entry.expectedSize;
    return size > 100000000;
}

std::optional<QString> installedURL(const Entry& entry, const QString& modelsDirectory)
{
    if (entry.fileName.isEmpty())
        return std::nullopt;
    for (const QString& folder : {modelsDirectory, developerModelsDirectory()}) {
        if (folder.isEmpty())
            continue;
        const QString candidate = folder + QLatin1Char('/') + entry.fileName;
        if (isValidFile(candidate, entry))
            return candidate;
    }
    return std::nullopt;
}

bool isInstalled(const Entry& entry, const QString& modelsDirectory)
{
    return entry.fileName.isEmpty() || installedURL(entry, modelsDirectory).has_value();
}

void installAppLookup()
{
    ModelCatalogLookup lookup;
    lookup.installedASRModelFile = [](const QString& tier) { return installedURL(speechModel(tier), ::modelsDirectory()); };
    lookup.isASRModelInstalled = [](const QString& tier) { return isInstalled(speechModel(tier), ::modelsDirectory()); };
    lookup.cleanupModelFileName = [](const QString& tier) -> std::optional<QString> {
        const Entry& entry = cleanupModel(tier);
        if (entry.fileName.isEmpty())
            return std::nullopt;
        return entry.fileName;
    };
    lookup.vadModelFileName = []() -> std::optional<QString> { return vadModel().fileName; };
    lookup.isValidModelFile = [](const QString& path) {
        // The entry is the one whose file this is; a file the catalog does not know is not a model.
        const QString name = QFileInfo(path).fileName();
        for (const auto* list : {&speechModels(), &cleanupModels()})
            for (const Entry& entry : *list)
                if (!entry.fileName.isEmpty() && entry.fileName == name)
                    return isValidFile(path, entry);
        return name == vadModel().fileName && isValidFile(path, vadModel());
    };
    setModelCatalogLookup(std::move(lookup));
}

} // namespace ModelCatalog
