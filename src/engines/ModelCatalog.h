#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The fixed list of model files the program can download and use, where an entry's file is
// installed and whether a file on disk is a complete copy. Pure: folders come from the caller.
namespace ModelCatalog {

struct Entry {
    QString id;
    QString label;
    QString detail;
    QString fileName; // empty for the entry that has no file
    QUrl url;
    qint64 expectedSize = 0; // 0 when unknown or when there is no file
    QByteArray sha256;       // lower-case hex; empty when the catalog carries none
    // Lower-case hex, where the catalog has no SHA-256: the pinned speech server's sources list SHA-1 digests
    // for some of its models, and none for the rest.
    QByteArray sha1;
};

// The public model hub, and the host of its public mirror.
QUrl publicHubBase();
QString hubMirrorHost();
// The hub the catalog's files come from: the public hub, or the base in QUENVALE_MODEL_HUB_BASE
// (https, or plain http on loopback: a local copy of the hub, or the tests' loopback stand-in). An
// override that is not such a base gives an invalid URL, so downloads fail with a clear error
// instead of quietly going to the public hub. Read once, at first use.
QUrl hubBase();
// Pure form of hubBase: the base for an environment value (none when unset).
QUrl hubBaseFor(const std::optional<QString>& override);
// The URL of a file of a repository on the given hub.
QUrl hubFile(const QUrl& hub, const QString& repository, const QString& fileName);

const QList<Entry>& speechModels();
const QList<Entry>& cleanupModels();
const Entry& vadModel();

// Unknown ids (compared exactly) give "best" and "none".
const Entry& speechModel(const QString& id);
const Entry& cleanupModel(const QString& id);

// The models folder of a developer checkout under the home folder; the second place searched.
QString developerModelsDirectory();

// The path of a valid installed file (models folder first, then the developer folder), for a speech entry
// else the user's own model, or none.
std::optional<QString> installedURL(const Entry& entry, const QString& modelsDirectory);
// True for the entry without a file, else exactly when installedURL finds one.
bool isInstalled(const Entry& entry, const QString& modelsDirectory);
// The size must equal expectedSize; without one, the file must exceed 100,000,000 bytes. A speech model
// whose size differs passes with a whisper model's header (the user's own quantisation under that name).
bool isValidFile(const QString& path, const Entry& entry);
// The file starts as a whisper model does (magic and plausible dimensions).
bool hasWhisperHeader(const QString& path);
// A whisper model of the user's own in the models folder under a name the catalogue does not use (the
// first by name); what a speech entry falls back to when its own file is missing.
std::optional<QString> ownSpeechModel(const QString& modelsDirectory);

} // namespace ModelCatalog
