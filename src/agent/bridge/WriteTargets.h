#pragma once

#include <QString>

#include <optional>

// Where an agent may write without a stronger confirmation. A path is resolved first (a leading ~
// or $HOME, a relative path against the project folder, "..", and the symbolic links of the part
// that exists on disk), then judged: files that run code or grant access (shell start-up files,
// ~/.ssh, git configuration and hooks, autostart entries, user services, cloud credentials, /boot,
// the program's own hook script and the agents' settings) and anything outside the project are
// destructive, with an Italian reason. Any thread.
namespace WriteTargets {
// The folder the agent works in and the user's home, for the verdicts given on this thread while a
// Place lives. Without one, the home is the process's and the project is unknown: only paths that
// say where they lead (~, .., absolute system folders) are judged as outside.
class Place final {
public:
    Place(const QString& project, const QString& home);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

private:
    const Place* m_outer;
    QString m_project;
    QString m_home;
    friend QString projectFolder();
    friend QString homeFolder();
};

QString projectFolder();
QString homeFolder();

// The absolute, clean path with the symbolic links of its existing part followed; a relative path
// when the project is unknown.
QString resolved(const QString& path);
// The reason a write to path is destructive, or nothing.
std::optional<QString> writeReason(const QString& path);
// True when the path, once resolved, still lies in a scratch folder (of the project, or a
// temporary folder): a symbolic link named node_modules that leads home is no scratch folder.
bool staysScratch(const QString& path);
// True when the resolved path lies outside the project (and outside the temporary folders).
bool leavesProject(const QString& path);
} // namespace WriteTargets
