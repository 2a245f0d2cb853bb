/*
 * Builds the catalogue of downloadable model files and decides whether a copy on disk counts as
 * installed. Each entry with a file gets its download URL from hubBase and hubFile when its list
 * is first used; the lists are function-local statics, so references to their entries stay valid.
 * Lookups by id fall back to a fixed position in a list. installedURL tries the entry's own file
 * name in two folders, lets isValidFile judge it by size or whisper header, and for speech entries
 * ends with ownSpeechModel.
 */
#include "engines/ModelCatalog.h"

#include "core/AppFolders.h"
#include "platform/AppPaths.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#ifndef QV_WEB_BASE
#define QV_WEB_BASE "https://app.quenvale.app"
#endif

namespace ModelCatalog {
namespace {
const QString kWhisperRepository = QStringLiteral("ggerganov/whisper.cpp");

// Calls hubBase, so the first use of any list built here also fixes the hub for the whole run. The
// texts go through fromUtf8 because the labels hold characters outside ASCII, such as the middle
// dot. The sha256 field is left empty; a digest can only be given as SHA-1.
Entry entry(const char* id, const char* label, const char* detail, const char* fileName, const QString& repository,
    qint64 size, const char* sha1 = "")
{
    const QString file = QString::fromUtf8(fileName);
    return Entry { QString::fromUtf8(id), QString::fromUtf8(label), QString::fromUtf8(detail), file,
        hubFile(hubBase(), repository, file), size, {}, QByteArray(sha1) };
}
} // namespace

QUrl publicHubBase()
{
    return QUrl(QStringLiteral("https://huggingface.co"));
}
QString hubMirrorHost()
{
    return QStringLiteral("hf-mirror.com");
}

QUrl hubBaseFor(const std::optional<QString>& override)
{
    // Only an unset variable selects the public hub; a value that fails the checks below gives an
    // invalid URL instead.
    if (!override)
        return publicHubBase();
    const QUrl base(override->trimmed(), QUrl::StrictMode);
    const QString host = base.host();
    // QUrl gives an IPv6 host without its brackets, so the bare ::1 is the right form to compare.
    const bool loopback
        = host == QStringLiteral("127.0.0.1") || host == QStringLiteral("localhost") || host == QStringLiteral("::1");
    const bool secure
        = base.scheme() == QStringLiteral("https") || (base.scheme() == QStringLiteral("http") && loopback);
    // A query or fragment is refused because hubFile extends only the path, which would leave the
    // query standing after the file name.
    if (!base.isValid() || host.isEmpty() || !secure || base.hasQuery() || base.hasFragment())
        return QUrl();
    return base;
}

QUrl hubBase()
{
    static const QUrl base = [] {
        std::optional<QString> override;
        // Asking whether the variable is set keeps a blank value apart from an unset one: the
        // blank value reaches hubBaseFor and yields an invalid URL, not the public hub.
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
    // One trailing slash is dropped so the join has no double slash: a hub path of "/hub/" becomes
    // "/hub", then "/hub/ggml-org/whisper-vad/resolve/main/" and the file name.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1Char('/') + repository + QStringLiteral("/resolve/main/") + fileName);
    return url;
}

// The order matters: speechModel returns position 1 for an unknown id, so "best" must stay second.
// The sizes are exact byte counts that isValidFile compares, so a changed file on the hub needs a
// new number here.
const QList<Entry>& speechModels()
{
    // The digests are those the pinned whisper.cpp sources list for their models (models/README.md, SHA-1);
    // they list none for the q8_0 file.
    static const QList<Entry> list = {
        entry("fast", "Veloce", "574 MB · ottimo, più leggero e veloce", "ggml-large-v3-turbo-q5_0.bin",
            kWhisperRepository, 574041195, "e050f7970618a659205450ad97eb95a18d69c9ee"),
        entry("best", "Precisa", "834 MB · ottima accuratezza (consigliata)", "ggml-large-v3-turbo-q8_0.bin",
            kWhisperRepository, 874188075),
        entry("max", "Massima", "3.1 GB · accuratezza massima, ~2× più lento", "ggml-large-v3.bin", kWhisperRepository,
            3095033483, "ad82bf6a9043ceed055076d0fd39f5f186ff8062"),
    };
    return list;
}

const QList<Entry>& cleanupModels()
{
    // "none" must stay first, since cleanupModel falls back to position 0. Its empty file name is
    // what makes isInstalled answer true without looking at the disk.
    static const QList<Entry> list = {
        Entry { QStringLiteral("none"), QStringLiteral("Nessuna"),
            QStringLiteral("0 MB · solo trascrizione, punteggiatura base, nessun download"), QString(),
            QUrl(QStringLiteral(QV_WEB_BASE)), 0, {} },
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

bool hasWhisperHeader(const QString& path)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    if (!file)
        return false;
    // The magic "ggml" as a little-endian word, then eleven 32-bit figures: vocabulary, audio context,
    // audio state, heads and layers, text context, text state, heads and layers, mel bands, weight type.
    const QByteArray head = file->read(4 * 12);
    if (head.size() < 4 * 12)
        return false;
    const auto word = [&head](int index) { return qFromLittleEndian<qint32>(head.constData() + 4 * index); };
    // Read as a little-endian word, the magic lies on disk as the bytes 6c 6d 67 67.
    if (quint32(word(0)) != 0x67676d6cu)
        return false;
    const qint32 vocabulary = word(1), audioContext = word(2), textContext = word(6), mels = word(10);
    // Words 1 to 9 must be positive. The weight type in word 11 may be 0, so it is tested apart,
    // below.
    for (int i = 1; i <= 9; ++i)
        if (word(i) <= 0)
            return false;
    // A large-v3 header passes with a vocabulary of 51866, audio context 1500, text context 448
    // and 128 mel bands; a ggml file of another kind of model fails on these fixed contexts.
    return vocabulary >= 50000 && audioContext == 1500 && textContext == 448 && (mels == 80 || mels == 128)
        && word(11) >= 0;
}

// Compares file names, not ids, so an entry built elsewhere with the same file name counts as a
// speech entry too.
bool isSpeechEntry(const Entry& entry)
{
    for (const Entry& speech : speechModels())
        if (!entry.fileName.isEmpty() && speech.fileName == entry.fileName)
            return true;
    return false;
}

bool isValidFile(const QString& path, const Entry& entry)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    const qint64 size = info.size();
    // A speech model of the user's own (another quantisation of the same name) is known by its header.
    if (isSpeechEntry(entry) && size != entry.expectedSize && hasWhisperHeader(path))
        return true;
    // A known size allows no tolerance: the voice detection file must have 885098 bytes, and one
    // of 885097 is refused.
    if (entry.expectedSize > 0)
        return size == entry.expectedSize;
    return size > 100000000;
}

std::optional<QString> ownSpeechModel(const QString& modelsDirectory)
{
    // An empty path would make QDir search the current working directory.
    if (modelsDirectory.isEmpty())
        return std::nullopt;
    // The catalogue's own names are left out, so that another entry's file, or the voice detection
    // model, is not offered as the user's own model.
    QStringList known { vadModel().fileName };
    for (const Entry& speech : speechModels())
        known << speech.fileName;
    const QDir folder(modelsDirectory);
    for (const QString& name : folder.entryList({ QStringLiteral("*.bin") }, QDir::Files, QDir::Name)) {
        if (!known.contains(name) && hasWhisperHeader(folder.filePath(name)))
            return folder.filePath(name);
    }
    return std::nullopt;
}

std::optional<QString> installedURL(const Entry& entry, const QString& modelsDirectory)
{
    if (entry.fileName.isEmpty())
        return std::nullopt;
    for (const QString& folder : { modelsDirectory, developerModelsDirectory() }) {
        // With an empty folder the candidate would become a path directly under the root
        // directory.
        if (folder.isEmpty())
            continue;
        const QString candidate = folder + QLatin1Char('/') + entry.fileName;
        if (isValidFile(candidate, entry))
            return candidate;
    }
    // This last resort looks in modelsDirectory only, not in the developer folder. It can return a
    // file whose name differs from entry.fileName, so callers must use the returned path.
    if (isSpeechEntry(entry))
        return ownSpeechModel(modelsDirectory);
    return std::nullopt;
}

bool isInstalled(const Entry& entry, const QString& modelsDirectory)
{
    return entry.fileName.isEmpty() || installedURL(entry, modelsDirectory).has_value();
}

} // namespace ModelCatalog
