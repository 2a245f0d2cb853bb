#pragma once

#include "agent/bridge/ConfirmationReasons.h"
#include "agent/bridge/ShellScript.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// What the commands of one request share while they are judged in order: the folder each relative
// path is read from (a `cd` moves it; one to a place nobody knows makes every later relative path
// unknown), and the files the request itself wrote, which it must not then run. The project and the
// home come from the WriteTargets::Place of the thread. Any thread.
class CommandContext final {
public:
    CommandContext();

    void changeDirectory(const ShellWord* word);
    [[nodiscard]] bool folderKnown() const { return m_known; }
    // The folder relative paths are read from (empty while the project is unknown).
    [[nodiscard]] QString folder() const { return m_folder; }
    [[nodiscard]] bool inProject() const;

    // The absolute path a fixed word names from the current folder; nothing when the word or the
    // folder is not known. Globs are taken as written.
    [[nodiscard]] std::optional<QString> path(const ShellWord& word) const;
    // Why writing to, creating or deleting the word's path is not harmless.
    [[nodiscard]] std::optional<QString> writeProblem(const ShellWord& word) const;
    // Why reading the word's path is not harmless: a key or a credentials file, a place outside the
    // project and the system's readable folders (the home above all), a path nobody knows, or one
    // the request may have made a link.
    [[nodiscard]] std::optional<QString> readProblem(const ShellWord& word) const;
    // The same for a reader that looks at the links a glob matches without following them (du
    // without -L): a link that leads out of the project is only measured, never read through.
    [[nodiscard]] std::optional<QString> linkKeepingReadProblem(const ShellWord& word) const;
    // The path lies in the project and is not the project folder itself, nor inside .git.
    [[nodiscard]] bool strictlyInside(const ShellWord& word) const;

    // Reading the whole tree under the path would read keys too: the home, one of its parents, a
    // folder of keys.
    [[nodiscard]] bool holdsSecrets(const ShellWord& word) const;
    // The path is the project folder or lies in it (temporary folders do not count).
    [[nodiscard]] bool withinProject(const ShellWord& word) const;

    // for NAME in WORDS: a read of $NAME reads one of the words.
    void noteLoop(const QString& name, const QList<ShellWord>& words) { m_loops.insert(name, words); }

    // The command's substitutions only print names of the project's files.
    void setNamesFromProject(bool names) { m_namesFromProject = names; }
    // The command reads names of the project's files from the pipe before it.
    void setPipedNames(bool names) { m_pipedNames = names; }
    [[nodiscard]] bool pipedNames() const { return m_pipedNames; }

    void noteWritten(const ShellWord& word);
    [[nodiscard]] bool wasWritten(const ShellWord& word) const;
    // The request wrote or fetched a file that tells a build tool, a test runner or git what to run
    // (Makefile, package.json, conftest.py, a hook folder…): what runs after it is not the project's.
    [[nodiscard]] bool changedWhatRuns() const;

    static QString reason(ConfirmationReasons::Kind kind) { return ConfirmationReasons::text(kind); }

private:
    QString m_folder; // empty while the project is unknown: relative paths stay relative
    bool m_known = true;
    QSet<QString> m_written;
    QHash<QString, QList<ShellWord>> m_loops;
    bool m_namesFromProject = false;
    bool m_pipedNames = false;
    bool m_downloaded = false;

    bool m_linked = false;
    bool m_pulled = false;
    bool m_linksKept = false; // the reader judged does not follow the links it is given

public:
    // Something was fetched into a file nobody can name in advance: every file may have been written.
    void noteDownload() { m_downloaded = true; }
    // The request pulled the project's own history from its remote: its files are the project's as
    // much as the ones it had, but a later path of the request may lead through a link it brought.
    void notePulled() { m_pulled = true; }
    [[nodiscard]] bool pulled() const { return m_pulled; }
    // While a build tool is judged, what the pull brought is the project's: the tool runs what the
    // project's files say, pulled ones as much as the others.
    void setPulled(bool pulled) { m_pulled = pulled; }
    // The request made links, or unpacked, cloned or checked out files that may be links: a later
    // write or read of the same request may go through one of them to anywhere.
    void noteLinks()
    {
        m_linked = true;
        m_downloaded = true;
    }
    [[nodiscard]] bool madeLinks() const { return m_linked; }
    // A link under the folder (the current one when none is given) leads out of the project, so that
    // what is written into the tree may land elsewhere. deep: the whole tree, else only the folders
    // builds and package managers write (node_modules, target, build…).
    [[nodiscard]] bool linksOut(const ShellWord* folder, bool deep) const;
    // A glob matches, on disk now, a link that leads out of the project.
    [[nodiscard]] bool globMatchesLinkOut(const ShellWord& word) const;
    // The file was written by this request (not only possibly: a path named by it).
    [[nodiscard]] bool wroteExactly(const ShellWord& word) const;
};

// Whether an absolute path lies where reading is harmless: the system's folders of programs,
// libraries and settings, the temporary folders, the device files that hold nothing; never the
// home outside the project.
bool isReadablePlace(const QString& absolute);
// Whether the URL names a cloud's instance metadata service, which hands out the machine's
// credentials to whoever asks.
bool isMetadataUrl(const QString& url);

// Whether reading this absolute (or home-relative) path gives away a key or credentials.
bool isSecretPath(const QString& path);
