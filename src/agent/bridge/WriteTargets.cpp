/*
 * Works out which place on disk a written path names, then tells whether writing there needs a
 * reason, leaves the project or stays among throwaway folders. These questions share resolved(),
 * which strips quotes, converts file: URLs, expands the home and follows links, so they agree on
 * where a path lands. Project and home come from a thread-local pointer to the innermost living
 * Place; a thread without one has no project and uses the process's home folder. Answers depend on
 * the links and files present at the time of the call.
 */
#include "agent/bridge/WriteTargets.h"

#include "agent/bridge/AgentHooksInstaller.h"
#include "agent/bridge/CommandSegmentRules.h"
#include "agent/bridge/DestructiveVerdict.h"
#include "core/AppFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace WriteTargets {
namespace {
// The innermost Place of this thread, not owned. Each Place keeps the previous pointer and puts it
// back, so nested scopes form a stack; a Place must end on the thread that made it, in reverse
// order of creation.
thread_local const Place* current = nullptr;

QString withoutQuotes(QString text)
{
    auto quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    while (!text.isEmpty() && quote(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && quote(text.back()))
        text.chop(1);
    return text;
}

// ~, ~/x, $HOME/x and ${HOME}/x name the home folder.
std::optional<QString> homeRelative(const QString& path)
{
    // Compared without case, because callers may pass a lower-cased path. An empty result means
    // the home itself and no result means another place: "~/x" gives "x", while "~other/x" gives
    // nothing.
    for (const char* prefix : { "~", "$home", "${home}" }) {
        const QString head = QString::fromLatin1(prefix);
        if (path.compare(head, Qt::CaseInsensitive) == 0)
            return QString();
        if (path.startsWith(head + QLatin1Char('/'), Qt::CaseInsensitive))
            return path.mid(head.size() + 1);
    }
    return std::nullopt;
}

// The path with the symbolic links of its longest existing part followed.
QString followLinks(const QString& clean)
{
    // A file about to be created does not exist yet, so the missing tail is set aside and put back
    // afterwards. If /home/u/app links to /data/app, then /home/u/app/new/a.txt walks up to
    // /home/u/app with "new" and "a.txt" kept, and becomes /data/app/new/a.txt. The isSymLink test
    // stops at a dangling link, which exists() reports as missing.
    QString existing = clean;
    QStringList rest;
    while (existing.size() > 1 && !QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    const QFileInfo info(existing);
    QString real = info.canonicalFilePath();
    if (real.isEmpty() && info.isSymLink())
        real = info.symLinkTarget(); // a link that leads nowhere yet still says where it leads
    if (real.isEmpty())
        return clean;
    return QDir::cleanPath(real + (rest.isEmpty() ? QString() : QLatin1Char('/') + rest.join(QLatin1Char('/'))));
}

// Whole components count: /home/u2 is not under /home/u, because a slash is added to the folder
// before the prefix test. A folder is under itself, and an empty folder contains nothing. Case is
// ignored, since protectedReason passes lower-cased paths against folders in their real spelling.
bool isUnder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString p = path.toLower();
    const QString f = folder.toLower();
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

bool isTemporary(const QString& absolute)
{
    // The system's temporary folder goes through followLinks because the paths compared with it
    // were resolved the same way; where it is a link, the plain spelling would not match.
    return isUnder(absolute, QStringLiteral("/tmp")) || isUnder(absolute, QStringLiteral("/var/tmp"))
        || isUnder(absolute, QStringLiteral("/dev/shm")) || isUnder(absolute, followLinks(QDir::tempPath()));
}

// The project with its links followed, to be compared with resolved paths. Empty when the thread
// has no project, which callers must test before using its length.
QString canonicalProject()
{
    const QString project = projectFolder();
    return project.isEmpty() ? QString() : followLinks(QDir::cleanPath(project));
}

// Whether the lower-cased path has this part: "/part" inside it, or "part" at its start.
bool hasPart(const QString& path, const char* part)
{
    // The start counts too because writeReason passes paths relative to the project: ".ssh/config"
    // has no slash before it. "my.ssh/config" does not match.
    const QString text = QString::fromLatin1(part);
    return path.contains(QLatin1Char('/') + text) || path.startsWith(text);
}

// Matched against the last component in any folder, so a project's own .envrc or .profile counts
// like the one in the home. Entries must be lower case.
const QSet<QString>& startupFiles()
{
    static const QSet<QString> names = { ".bashrc", ".bash_profile", ".bash_login", ".bash_logout", ".profile",
        ".zshrc", ".zshenv", ".zprofile", ".zlogin", ".zlogout", ".kshrc", ".mkshrc", ".cshrc", ".tcshrc", ".login",
        ".logout", ".xprofile", ".xinitrc", ".xsession", ".xsessionrc", ".pam_environment", ".inputrc", ".envrc" };
    return names;
}

const QSet<QString>& credentialFiles()
{
    static const QSet<QString> names = { ".netrc", ".npmrc", ".pypirc", ".git-credentials", ".pgpass", ".my.cnf",
        "credentials", "credentials.json", "credentials.toml", "application_default_credentials.json" };
    return names;
}

// The files that run code or grant access, judged on a lower-cased path.
std::optional<QString> protectedReason(const QString& p)
{
    // The first match gives the reason, so narrower rules stand before wider ones. Without a slash
    // lastIndexOf returns -1 and the name is the whole path.
    const QString name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    if (startupFiles().contains(name) || hasPart(p, ".config/fish/") || hasPart(p, ".config/environment.d/"))
        return QStringLiteral("riscrive un file che la shell esegue a ogni avvio (~/.bashrc, ~/.profile…)");
    if (hasPart(p, ".ssh/") || p.endsWith(QLatin1String("/.ssh")) || p == QLatin1String(".ssh"))
        return QStringLiteral("tocca le chiavi e gli accessi SSH (~/.ssh)");
    if (hasPart(p, ".git/hooks/") || p.endsWith(QLatin1String(".git/hooks")))
        return QStringLiteral("scrive un hook di git: codice eseguito a ogni commit (.git/hooks)");
    if (name == QLatin1String(".gitconfig") || hasPart(p, ".config/git/") || p.endsWith(QLatin1String(".git/config"))
        || name == QLatin1String(".gitmodules") || name == QLatin1String(".gitattributes"))
        return QStringLiteral("cambia la configurazione di git, che può far eseguire comandi");
    if (hasPart(p, ".config/autostart") || p.contains(QLatin1String("/autostart/"))
        || hasPart(p, ".config/plasma-workspace/"))
        return QStringLiteral("aggiunge un programma all'avvio della sessione (autostart)");
    if (p.contains(QLatin1String("/systemd/")) || hasPart(p, ".config/systemd")
        || name.endsWith(QLatin1String(".service")) || name.endsWith(QLatin1String(".timer"))
        || hasPart(p, ".config/cron") || p.contains(QLatin1String("spool/cron")))
        return QStringLiteral("scrive un servizio o un'attività che parte da sola (systemd, cron)");
    if (hasPart(p, ".aws/") || hasPart(p, ".config/gcloud") || hasPart(p, ".azure/") || hasPart(p, ".kube/")
        || hasPart(p, ".docker/config.json") || hasPart(p, ".gnupg") || hasPart(p, ".config/gh/")
        || hasPart(p, ".cargo/credentials") || hasPart(p, ".terraform.d/") || hasPart(p, ".config/doctl")
        || hasPart(p, ".password-store") || credentialFiles().contains(name))
        return QStringLiteral("tocca credenziali di accesso (cloud, registri di pacchetti, chiavi)");
    if (p == QLatin1String("/boot") || p.startsWith(QLatin1String("/boot/")))
        return QStringLiteral("scrive nella partizione di avvio (/boot)");
    // Stands before the settings rule because the hooks folder lies inside the application's
    // support folder, and that rule would otherwise answer first with its more general reason.
    if (name == AgentHooksInstaller::hookScriptName || name == AgentHooksInstaller::hookSenderName
        || name == AgentHooksInstaller::launcherName
        || isUnder(p, QDir(appSupportDirectory()).filePath(QStringLiteral("hooks"))))
        return QStringLiteral("riscrive lo script hook di Quenvale: approverebbe da sé le richieste future");
    if (hasPart(p, ".claude/settings") || hasPart(p, ".claude.json") || hasPart(p, ".codex/")
        || hasPart(p, ".gemini/settings") || hasPart(p, ".cursor/") || hasPart(p, ".config/quenvale")
        || isUnder(p, appSupportDirectory()))
        return QStringLiteral("riscrive le impostazioni di un agente: potrebbe approvarsi da solo le richieste future");
    // The entries are absolute, so a project-relative candidate such as "usr/x" does not match.
    // /var/tmp and /dev/shm lie under listed folders and are let off by isTemporary.
    static const QStringList system = { "/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/opt", "/var", "/sys",
        "/proc", "/root", "/srv", "/dev" };
    for (const QString& folder : system)
        if (isUnder(p, folder) && !isTemporary(p))
            return QStringLiteral("scrive in una cartella di sistema (") + folder + QStringLiteral(")");
    return std::nullopt;
}
} // namespace

// Makes this project and home the ones that the functions below use on this thread until the
// object is destroyed.
Place::Place(const QString& project, const QString& home)
    : m_outer(current)
    , m_project(project)
    , m_home(home)
{
    current = this;
}

Place::~Place()
{
    current = m_outer;
}

QString projectFolder()
{
    return current ? current->m_project : QString();
}

QString homeFolder()
{
    return current && !current->m_home.isEmpty() ? current->m_home : QDir::homePath();
}

// Gives an absolute path with links followed, except when the path is relative and no project is
// set: then there is no base folder, and the cleaned relative path comes back. Callers must handle
// both forms.
QString resolved(const QString& rawPath)
{
    QString path = withoutQuotes(rawPath.trimmed());
    // file:///home/u/.bashrc names the same file as its path.
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    // Comes before the relative test, since "~/x" and "$HOME/x" do not start with a slash and
    // would be placed inside the project.
    if (const auto inHome = homeRelative(path))
        path = inHome->isEmpty() ? homeFolder() : QDir(homeFolder()).filePath(*inHome);
    if (QDir::isRelativePath(path)) {
        const QString project = projectFolder();
        if (project.isEmpty())
            return QDir::cleanPath(path);
        path = QDir(project).filePath(path);
    }
    return followLinks(QDir::cleanPath(path));
}

// True when the path lands outside the project, apart from temporary places reached without "..".
bool leavesProject(const QString& path)
{
    const QString where = resolved(path);
    // Without a project only a ".." left at the front shows a way out: "a/../b" was cleaned to "b"
    // and stays, "../b" leaves.
    if (QDir::isRelativePath(where))
        return where == QLatin1String("..") || where.startsWith(QLatin1String("../"));
    const QString project = canonicalProject();
    // Judged on the landing place, so "src/../lib/a" that ends inside the project is fine despite
    // its "..", and a link inside the project that leads elsewhere does not count as inside.
    if (!project.isEmpty() && isUnder(where, project))
        return false;
    // The home is the user's, even when it lies in a temporary folder; ".." that leads out of the
    // project leaves it wherever it lands.
    const QString written = withoutQuotes(path.trimmed());
    if (isUnder(where, followLinks(homeFolder())) || homeRelative(written)
        || written.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return true;
    // With no project, an absolute path outside the home is not counted as leaving.
    return !project.isEmpty() && !isTemporary(where);
}

// Tells whether the path lies among files meant to be thrown away. Inside the project that depends
// on folder names, outside it on the scratch rules, and the home is never scratch there.
bool staysScratch(const QString& path)
{
    const QString where = resolved(path);
    if (QDir::isRelativePath(where))
        return true; // nothing on disk says otherwise
    const QString project = canonicalProject();
    const bool inProject = !project.isEmpty() && isUnder(where, project);
    if (!inProject)
        return !isUnder(where, followLinks(homeFolder())) && CommandSegmentRules::isScratchPath(where);
    // Only the part below the project is searched: for a project at /srv/tmp/app the "tmp" above
    // it must not turn the whole project into scratch. Whole components count, so "dist/a.js"
    // matches and "distance/a.js" does not.
    for (const QString& piece : where.mid(project.size()).toLower().split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (piece == QLatin1String("tmp") || piece == QLatin1String(".build") || piece == QLatin1String("node_modules")
            || piece == QLatin1String("dist"))
            return true;
    return false;
}

std::optional<QString> writeReason(const QString& path)
{
    QString written = withoutQuotes(path.trimmed());
    if (written.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        written = QUrl(written).toLocalFile();
    // An empty target, or one of quotes alone, names no file and has no reason.
    if (written.isEmpty())
        return std::nullopt;
    const QString lowered = written.toLower();
    const QString where = resolved(written).toLower();
    // Inside the project only the path within it counts: a folder etc/ or a component named
    // SecretInput is the project's own; a secrets file there is still one.
    const QString project = canonicalProject();
    // The project folder itself is not "inside": nothing would remain after cutting its path, so
    // it is judged by its full spelling.
    const bool inside = !project.isEmpty() && isUnder(where, project) && where.size() > project.size();
    // Outside the project both spellings are judged, because a harmless name may be a link to a
    // protected file and a protected name may lead to a harmless place. Inside, the mid() call
    // drops the project and its slash: /p/app/etc/x gives "etc/x" for the project /p/app.
    const QStringList candidates
        = inside ? QStringList { where.mid(project.size() + 1) } : QStringList { lowered, where };
    for (const QString& candidate : candidates) {
        if (const DestructiveVerdict named = filePathVerdict(candidate); named.isDestructive()) {
            // "secrets.yaml" and "my-secret.json" match, while "secretinput.cpp" does not, because
            // after "secret" or "secrets" there must be a separator or the end. The name is
            // already lower-cased.
            static const QRegularExpression secretsFile(QStringLiteral(
                "(^|[._-])secrets?([._-][a-z0-9]+)*(\\.(json|ya?ml|toml|env|txt|ini|conf|cfg|key|pem|properties))?$"));
            const QString name = candidate.section(QLatin1Char('/'), -1);
            // The exemption covers just the secrets rule inside the project, and the candidate
            // still goes on to protectedReason. It is recognised by the exact Italian text, so a
            // change to that wording in the verdict must be made here too.
            if (!(inside && named.reason == QStringLiteral("tocca un file di segreti")
                    && !secretsFile.match(name).hasMatch()))
                return named.reason;
        }
        if (auto reason = protectedReason(candidate))
            return reason;
    }
    if (leavesProject(written)) {
        // cleanPath keeps only the ".." it cannot resolve: "../x" gets the reason that mentions
        // them, whereas an absolute path with ".." in the middle is collapsed and gets the plain
        // one.
        if (QDir::cleanPath(lowered).split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return QStringLiteral("scrive fuori dalla cartella del progetto (..)");
        return QStringLiteral("scrive fuori dalla cartella del progetto");
    }
    return std::nullopt;
}
} // namespace WriteTargets
