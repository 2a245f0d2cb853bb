#pragma once

#include "core/FileFault.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QFile>

#include <functional>
#include <memory>
#include <optional>

// Moving the model files (".bin", ".gguf") from the models folder to another. All or nothing: on one file
// system the files are renamed; across file systems each is copied under a temporary name, its size checked,
// and only when every one arrived do the copies take their models' names; the sources go last, once the new
// folder is the models folder. A failure puts back what was renamed and removes every temporary copy, so
// the old folder stays whole and the new one holds no file under a model's name.
namespace ModelsFolderMove {

struct Step {
    QString source;
    QString destination;
    qint64 bytes = 0;
    bool operator==(const Step&) const = default;
};

struct Plan {
    QList<Step> moves;
    // Files the new folder already holds under the same name: left where they are, the new folder's
    // own copy is used.
    QList<QString> kept;
    qint64 totalBytes = 0;
    // The new folder lies on another file system: the files are copied, not renamed.
    bool acrossFileSystems = false;
};

// Model files by exact, case-sensitive extension; other files and folders stay. The same folder: nothing.
[[nodiscard]] Plan plan(const QString& oldFolder, const QString& newFolder);

struct Outcome {
    bool ok = false;
    QString failure; // what went wrong in the system's words, for the log
    FileFault::Kind fault = FileFault::Kind::other; // the cause, for the user
    // Files copied across file systems: their sources go once the new folder is the models folder.
    QStringList copiedSources;
};

// How many of so many bytes the destination disk still takes (tests give a disk that fills up); unset: all.
using Room = std::function<qint64(qint64 bytes)>;

// Blocking: run it off the main thread. progress(done, total) is called on the calling thread, also within
// a file as its copy grows.
[[nodiscard]] Outcome run(
    const Plan& plan, const std::function<void(qint64 done, qint64 total)>& progress = {}, const Room& room = {});

// The name a file is copied under until every file arrived: hidden, and not a model's name.
[[nodiscard]] QString temporaryName(const QString& destination);

// After the setting points at the new folder.
void removeCopiedSources(const Outcome& outcome);

// Whether a file name counts as a model.
[[nodiscard]] bool isModelFile(const QString& name);

} // namespace ModelsFolderMove
