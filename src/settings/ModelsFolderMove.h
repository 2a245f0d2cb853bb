#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Moving the model files (".bin", ".gguf") from the models folder to another. All or nothing: the files
// are moved (or copied, across file systems) and only when every one arrived are the copies' sources
// removed; a failure puts back what was moved and removes what was copied, so the old folder stays whole.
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
};

// Model files by exact, case-sensitive extension; other files and folders stay. The same folder: nothing.
[[nodiscard]] Plan plan(const QString& oldFolder, const QString& newFolder);

struct Outcome {
    bool ok = false;
    QString failure; // what went wrong, for the user and the log
    // Files copied across file systems: their sources go once the new folder is the models folder.
    QStringList copiedSources;
};

// Blocking: run it off the main thread. progress(done, total) is called on the calling thread.
[[nodiscard]] Outcome run(const Plan& plan, const std::function<void(qint64 done, qint64 total)>& progress = {});

// After the setting points at the new folder.
void removeCopiedSources(const Outcome& outcome);

// Whether a file name counts as a model.
[[nodiscard]] bool isModelFile(const QString& name);

} // namespace ModelsFolderMove
