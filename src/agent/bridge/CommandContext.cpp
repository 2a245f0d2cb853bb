/*
 * Decides whether the paths a shell command reads or writes may be touched without asking, while
 * following the state the command builds up: the current folder, the files written so far and the
 * values of loop variables. Nearly everything rests on `path`, which turns a word into a resolved
 * path or gives nothing when the word cannot be known before the shell runs. `changeDirectory` and
 * `noteWritten` have to be called in the order the commands run, because the later questions are
 * answered from the folder and the written files they record.
 */
#include "agent/bridge/CommandContext.h"

#include "agent/bridge/WriteTargets.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
using Kind = ConfirmationReasons::Kind;

// A glob with a part that may match ".." (".?", ".*" in a shell that does not skip the dots): the
// path may climb out of the folder it seems to lie in.
bool mayClimb(const ShellWord& word)
{
    if (!word.glob)
        return false;
    const QStringList parts = word.text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString& part) {
        return part.size() > 1 && part.at(0) == QLatin1Char('.') && QStringView(u"?*[").contains(part.at(1));
    });
}

bool isUnderFolder(const QString& path, const QString& folder)
{
    // The added slash keeps /w/app-old from counting as inside /w/app. The folder itself counts as
    // inside, and an empty folder holds nothing. For "/" the comparison is with "//", so the root
    // needs a test of its own where it matters, as in holdsSecrets.
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}
} // namespace

bool isSecretPath(const QString& rawPath)
{
    // Only the text is judged, without looking at the disk. Lower case makes the match hold on
    // file systems that ignore case too.
    const QString p = rawPath.toLower();
    const QString name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    static const QStringList parts = { "/.ssh", "/.gnupg", "/.aws", "/.azure", "/.kube", "/.config/gcloud",
        "/.config/gh", "/.docker", "/.password-store", "/.local/share/keyrings", "/.mozilla", "/.config/google-chrome",
        "/.config/chromium", "/.terraform.d", "/.config/doctl", "/.cargo/credentials", "/.vault-token",
        "/.config/rclone", "/.config/hub", "/.thunderbird", "/.config/sops", "/.cache/huggingface", "/.huggingface",
        "/.local/share/keyrings", "/.config/op", "/.config/gopass", "/.cargo/credentials.toml" };
    // Three ways to meet a part: `/home/u/.ssh/config` contains "/.ssh/", `/home/u/.ssh` ends with
    // it, and the relative `.ssh/config` starts with it once its leading slash is dropped.
    for (const QString& part : parts)
        if (p.contains(part + QLatin1Char('/')) || p.endsWith(part) || p.startsWith(part.mid(1)))
            return true;
    // Under /dev the rule is turned round: what is not on this list counts as secret, apart from
    // the open descriptors in /dev/fd/.
    static const QStringList readable = { "/dev/null", "/dev/zero", "/dev/random", "/dev/urandom", "/dev/stdin",
        "/dev/stdout", "/dev/stderr", "/dev/tty" };
    // A disk, the memory or another program's environment hold every secret at once.
    if ((p.startsWith(QLatin1String("/dev/")) && !readable.contains(p) && !p.startsWith(QLatin1String("/dev/fd/")))
        || (p.startsWith(QLatin1String("/proc/"))
            && (p.endsWith(QLatin1String("/environ")) || p.endsWith(QLatin1String("/mem"))
                || p.endsWith(QLatin1String("/cmdline")) || p == QLatin1String("/proc/kcore"))))
        return true;
    // Compared with the last piece of the path only, so a name counts in whatever folder it lies,
    // the project's own .npmrc included, which may hold a registry token.
    static const QStringList names = { ".netrc", ".npmrc", ".pypirc", ".git-credentials", ".pgpass", ".my.cnf",
        "credentials", "credentials.json", "shadow", "gshadow", ".bash_history", ".zsh_history", ".vault-token",
        ".s3cfg", ".boto", ".git-credentials", ".dockercfg", ".htpasswd", "keys.txt", ".python_history",
        ".psql_history", ".mysql_history", ".terraformrc", ".lesshst", ".viminfo" };
    if (names.contains(name))
        return true;
    // `id_ed25519` counts as a private key, while `id_ed25519.pub` is its public half and may be
    // read.
    if ((name.startsWith(QLatin1String("id_")) && !name.endsWith(QLatin1String(".pub")))
        || name.endsWith(QLatin1String(".pem")) || name.endsWith(QLatin1String(".key"))
        || name.endsWith(QLatin1String(".p12")) || name.endsWith(QLatin1String(".pfx")))
        return true;
    return p == QLatin1String("/etc/sudoers") || p.startsWith(QLatin1String("/etc/ssh/"))
        || p.startsWith(QLatin1String("/root"));
}

// The command starts in the project's folder. Without a project m_folder stays empty, and `path`
// then resolves words as they stand.
CommandContext::CommandContext()
    : m_folder(
        WriteTargets::projectFolder().isEmpty() ? QString() : WriteTargets::resolved(WriteTargets::projectFolder()))
{
}

void CommandContext::changeDirectory(const ShellWord* word)
{
    // A null word is `cd` without an argument, which goes home. It also makes an unknown folder
    // known again.
    if (!word) {
        m_folder = WriteTargets::resolved(WriteTargets::homeFolder());
        m_known = true;
        return;
    }
    const auto where = path(*word);
    // Once the folder is unknown, `path` gives nothing for any word, absolute ones included, so a
    // later `cd /w/app` leaves it unknown and only a bare `cd` ends that state. m_folder keeps its
    // old value meanwhile, so read it only together with m_known.
    m_known = where.has_value() && !word->glob && word->text != QLatin1String("-");
    if (m_known)
        m_folder = *where;
}

bool CommandContext::inProject() const
{
    if (!m_known)
        return false;
    const QString project = WriteTargets::projectFolder();
    // Without a project, the empty starting folder stands for it; a folder set by `cd` no longer
    // does.
    if (project.isEmpty())
        return m_folder.isEmpty();
    return isUnderFolder(m_folder, WriteTargets::resolved(project));
}

std::optional<QString> CommandContext::path(const ShellWord& word) const
{
    // Variables, substitutions and braces are filled in by the shell later, so no single path can
    // be told. A glob is let through with its wildcards still in the text; callers have to look at
    // `glob` themselves.
    if (!m_known || word.variable || word.substituted || word.braces || word.text.isEmpty())
        return std::nullopt;
    const QString& text = word.text;
    // Words that start at the root or the home must not be joined to the current folder: `~/x`
    // would turn into a folder named "~" inside it.
    const bool anchored = text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('~'))
        || text.startsWith(QLatin1String("$HOME")) || text.startsWith(QLatin1String("${HOME}"));
    if (anchored || m_folder.isEmpty())
        return WriteTargets::resolved(text);
    return WriteTargets::resolved(QDir(m_folder).filePath(text));
}

bool isReadablePlace(const QString& absolute)
{
    static const QStringList system = { "/usr", "/etc", "/opt", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
        "/proc", "/sys", "/dev", "/tmp", "/var/tmp" };
    const QString home = WriteTargets::resolved(WriteTargets::homeFolder());
    // Checked both ways, for a home that lies inside a system folder: with the home at /tmp/u,
    // neither /tmp/u/x nor /tmp itself is readable, since the latter holds the home.
    if (isUnderFolder(absolute, home) || isUnderFolder(home, absolute))
        return false;
    return std::any_of(
        system.cbegin(), system.cend(), [&](const QString& folder) { return isUnderFolder(absolute, folder); });
}

bool isMetadataUrl(const QString& url)
{
    // The host has to follow the scheme directly and end at ":", "/", "?", "#" or the end of the
    // text, so a host such as metadata.example does not match.
    static const QRegularExpression metadata(QStringLiteral("^[a-z][a-z0-9+.-]*://"
                                                            "(\\[?fd00:ec2::254\\]?|169\\.254\\.[0-9.]+|metadata(\\."
                                                            "google\\.internal)?|100\\.100\\.100\\.200)([:/?#]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    return metadata.match(url.trimmed()).hasMatch();
}

std::optional<QString> CommandContext::writeProblem(const ShellWord& word) const
{
    // Inside .git only git itself writes: a file there can run code or lose history.
    if (const auto where = path(word);
        where && (where->contains(QLatin1String("/.git/")) || where->endsWith(QLatin1String("/.git"))))
        return reason(Kind::git);
    static const QSet<QString> streams = { "/dev/null", "/dev/stdout", "/dev/stderr", "/dev/tty" };
    // Tested on the text before `path` is asked, so a redirect to /dev/null passes even when the
    // current folder is unknown.
    if (streams.contains(word.text) && word.isFixed())
        return std::nullopt;
    const auto where = path(word);
    if (!where || mayClimb(word))
        return reason(Kind::unknownPath);
    // Tested again after resolving, for a stream reached by another spelling, such as `null` after
    // `cd /dev`.
    if (streams.contains(*where))
        return std::nullopt;
    // With either flag set, a resolved path is no longer taken as proof of where the write lands,
    // so every path that gets this far is refused.
    if (m_linked || m_pulled)
        return reason(Kind::outsideProject);
    return WriteTargets::writeReason(*where);
}

std::optional<QString> CommandContext::linkKeepingReadProblem(const ShellWord& word) const
{
    if (!word.glob || !globMatchesLinkOut(word))
        return readProblem(word);
    // A copy carries the changed flag, so this context stays as it is. With m_linksKept set,
    // readProblem skips only its test for globs that match a link out of the project; the rules on
    // keys, unknown paths and places still apply.
    CommandContext unlinked = *this;
    unlinked.m_linksKept = true;
    return unlinked.readProblem(word);
}

std::optional<QString> CommandContext::readProblem(const ShellWord& word) const
{
    // Only a word that is the variable and nothing else matches: `$f` and `${f}` do, `$f.txt` does
    // not and goes on to the checks below.
    static const QRegularExpression loopVariable(QStringLiteral("^\\$\\{?([A-Za-z_][A-Za-z0-9_]*)\\}?$"));
    if (const auto match = loopVariable.match(word.text); match.hasMatch() && m_loops.contains(match.captured(1))) {
        // Each value the loop may take is judged as if it stood in the command, and one bad value
        // is enough to refuse the word.
        for (const ShellWord& value : m_loops.value(match.captured(1)))
            if (auto problem = readProblem(value))
                return problem;
        return std::nullopt;
    }
    // What the words around the substitution add may still name a key ($(pwd)/../.ssh/id_rsa).
    if (word.substituted && !word.variable && m_namesFromProject)
        return isSecretPath(word.text) ? reason(Kind::keyRead) : std::optional<QString>();
    if (word.variable || word.substituted)
        return reason(Kind::unknownPath);
    static const QSet<QString> streams = { "/dev/null", "/dev/stdin", "/dev/zero", "/dev/urandom", "/dev/random", "-" };
    // Has to come before the path is resolved, or "-" would be taken for a file of that name in
    // the current folder.
    if (streams.contains(word.text))
        return std::nullopt;
    // The text is tested first, so a key is named as such even when the folder is unknown.
    if (isSecretPath(word.text))
        return reason(Kind::keyRead);
    const auto where = path(word);
    // The resolved path is tested as well, because the text alone may look harmless: after `cd
    // ~/.ssh`, the word `config` leads into that folder.
    if (where && isSecretPath(*where))
        return reason(Kind::keyRead);
    if (!where)
        return reason(Kind::unknownPath);
    // A glob outside the project may match a key (~/.*/*).
    if ((word.glob && !withinProject(word)) || mayClimb(word))
        return reason(Kind::unknownPath);
    if (word.glob && !m_linksKept && globMatchesLinkOut(word))
        return reason(Kind::outsideProject);
    if (m_linked || m_pulled)
        return reason(Kind::outsideProject);
    // This follows the glob and link checks on purpose: a path inside the project may still lead
    // out through a link.
    if (withinProject(word))
        return std::nullopt;
    // A path that is still relative here has no project folder to lie in; `../x` climbs out of the
    // starting folder and is refused.
    if (QDir::isRelativePath(*where))
        return where->startsWith(QLatin1String("..")) ? reason(Kind::outsideProject) : std::optional<QString>();
    return isReadablePlace(*where) ? std::optional<QString>() : reason(Kind::outsideProject);
}

bool CommandContext::strictlyInside(const ShellWord& word) const
{
    // Stricter than withinProject: the path must also be writable by writeProblem, must not be the
    // project folder itself and must not pass through .git.
    const auto where = path(word);
    if (!where || writeProblem(word))
        return false;
    const QString project
        = WriteTargets::projectFolder().isEmpty() ? QString() : WriteTargets::resolved(WriteTargets::projectFolder());
    QString rest;
    if (project.isEmpty()) {
        if (QDir::isAbsolutePath(*where))
            return false;
        rest = *where;
    } else {
        if (!isUnderFolder(*where, project) || *where == project)
            return false;
        // Skips the project and the slash after it: for the project /w/app, /w/app/build/x leaves
        // `build/x`.
        rest = where->mid(project.size() + 1);
    }
    const QStringList pieces = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Without a project the starting folder itself shows up as ".", which would mean the whole
    // tree.
    return !pieces.isEmpty() && !pieces.contains(QStringLiteral(".git")) && !pieces.contains(QStringLiteral(".."))
        && pieces != QStringList { QStringLiteral(".") };
}

void CommandContext::noteWritten(const ShellWord& word)
{
    const auto where = path(word);
    // From here on changedWhatRuns and wasWritten answer true whatever they are asked, as the file
    // could be any of them.
    if (!where)
        m_downloaded = true; // a file nobody can name
    else if (!where->startsWith(QLatin1String("/dev/")))
        m_written.insert(*where);
}

bool CommandContext::changedWhatRuns() const
{
    static const QSet<QString> names = { "makefile", "gnumakefile", "cmakelists.txt", "package.json", "cargo.toml",
        "build.rs", "setup.py", "setup.cfg", "pyproject.toml", "conftest.py", "pytest.ini", "tox.ini", "noxfile.py",
        "go.mod", "pom.xml", "build.gradle", "settings.gradle", "build.gradle.kts", "settings.gradle.kts", "rakefile",
        "gemfile", "justfile", "meson.build", "build.ninja", ".npmrc", ".yarnrc", ".yarnrc.yml", ".pnpmfile.cjs",
        "jest.config.js", "jest.config.ts", "vitest.config.ts", "vite.config.ts", "vite.config.js", "webpack.config.js",
        "babel.config.js", ".babelrc", "tsconfig.json", ".eslintrc.js", "eslint.config.js", "composer.json", "mix.exs",
        "package.swift", "build.zig", ".pre-commit-config.yaml", "lefthook.yml", ".envrc", "gradlew", "mvnw",
        "configure", ".cargo", "config.toml", "sitecustomize.py", "usercustomize.py" };
    if (m_downloaded)
        return true;
    for (const QString& path : m_written) {
        // Lower case lets `Makefile` and `CMakeLists.txt` match the list. The name is compared
        // whole, whereas .husky, .githooks, .cargo and node_modules/.bin count wherever they stand
        // as folders in the path.
        const QString lowered = path.toLower();
        const QString name = lowered.section(QLatin1Char('/'), -1);
        if (names.contains(name) || name.endsWith(QLatin1String(".mk")) || name.endsWith(QLatin1String(".cmake"))
            || name.endsWith(QLatin1String(".sh")) || name.endsWith(QLatin1String(".pth"))
            || lowered.contains(QLatin1String("/.husky/")) || lowered.contains(QLatin1String("/.githooks/"))
            || lowered.contains(QLatin1String("/.cargo/")) || lowered.contains(QLatin1String("/node_modules/.bin/")))
            return true;
    }
    return false;
}

bool CommandContext::linksOut(const ShellWord* folder, bool deep) const
{
    // A null folder means the current one. An unknown place counts as holding a link out.
    if (!folder && !m_known)
        return true;
    const std::optional<QString> where = folder ? path(*folder) : std::optional<QString>(m_folder);
    if (!where)
        return true;
    // Without a project nothing on disk says where relative paths lie.
    if (where->isEmpty() || QDir::isRelativePath(*where))
        return false;
    const QString project
        = WriteTargets::projectFolder().isEmpty() ? QString() : WriteTargets::resolved(WriteTargets::projectFolder());
    const auto leaves = [&](const QFileInfo& info) {
        if (!info.isSymLink())
            return false;
        // For a link, the resolved target decides: it leaves when it is outside the project or,
        // without a project, when it is absolute at all.
        const QString target = WriteTargets::resolved(info.absoluteFilePath());
        return project.isEmpty() ? QDir::isAbsolutePath(target) : !isUnderFolder(target, project);
    };
    // The shallow look covers only the folders that builds and installs usually write into,
    // directly below the given one. The deep look walks the whole tree.
    if (!deep) {
        static const QStringList written = { "node_modules", "target", "build", "dist", "out", ".venv", "venv",
            "coverage", "__pycache__", ".next", ".cache", ".tox", "vendor" };
        return std::any_of(written.cbegin(), written.cend(),
            [&](const QString& name) { return leaves(QFileInfo(QDir(*where).filePath(name))); });
    }
    // Hidden entries and, through QDir::System, broken links are listed too. The iterator does not
    // follow links to folders, so a link that points back up cannot make it run in circles.
    QDirIterator it(
        *where, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext()) {
        it.next();
        // A tree too large to look through whole is not known to hold no such link.
        if (++seen > 20000)
            return true;
        if (leaves(it.fileInfo()))
            return true;
    }
    return false;
}

bool CommandContext::globMatchesLinkOut(const ShellWord& word) const
{
    const QString text = word.text;
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const QString folderPart = slash < 0 ? QString() : text.left(slash + 1);
    const QString pattern = text.mid(slash + 1);
    // A glob in a folder part may reach any folder below: look through the tree it starts in.
    static const QRegularExpression wild(QStringLiteral("[*?\\[]"));
    if (folderPart.contains(wild)) {
        ShellWord start = word;
        start.text = folderPart.left(folderPart.indexOf(wild));
        start.glob = false;
        if (start.text.isEmpty())
            start.text = QStringLiteral(".");
        return linksOut(&start, true);
    }
    ShellWord folder = word;
    folder.text = folderPart.isEmpty() ? QStringLiteral(".") : folderPart;
    folder.glob = false;
    const auto where = path(folder);
    // A folder that cannot be known is taken to hold such a link.
    if (!where)
        return true;
    if (QDir::isRelativePath(*where))
        return false;
    const QString project
        = WriteTargets::projectFolder().isEmpty() ? QString() : WriteTargets::resolved(WriteTargets::projectFolder());
    // Hidden entries are matched as well, so this may find more than the shell would, which errs
    // towards asking.
    const QFileInfoList matches = QDir(*where).entryInfoList(
        { pattern }, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return std::any_of(matches.cbegin(), matches.cend(), [&](const QFileInfo& match) {
        if (!match.isSymLink())
            return false;
        const QString target = WriteTargets::resolved(match.absoluteFilePath());
        return project.isEmpty() || !isUnderFolder(target, project);
    });
}

bool CommandContext::wroteExactly(const ShellWord& word) const
{
    const auto where = path(word);
    // Doubt answers false here: a word without a known path is not said to be written, and a
    // caller has to judge it in another way, as BuildOptions::problem does with readProblem.
    return where && m_written.contains(*where);
}

bool CommandContext::wasWritten(const ShellWord& word) const
{
    const auto where = path(word);
    // Doubt answers true here, unlike in wroteExactly: a word without a known path, or an earlier
    // write nobody could name, counts as written.
    return m_downloaded || !where || m_written.contains(*where);
}

bool CommandContext::holdsSecrets(const ShellWord& word) const
{
    const auto where = path(word);
    if (!where)
        return true;
    const QString home = WriteTargets::resolved(WriteTargets::homeFolder());
    // The home is tested the other way round from the rest: /home counts because the home lies
    // inside it. The root is named on its own, since isUnderFolder does not see it as holding
    // other paths.
    return *where == QLatin1String("/") || isUnderFolder(home, *where) || isSecretPath(*where)
        || isUnderFolder(*where, QStringLiteral("/root")) || isUnderFolder(*where, QStringLiteral("/etc"));
}

bool CommandContext::withinProject(const ShellWord& word) const
{
    const auto where = path(word);
    if (!where)
        return false;
    const QString project = WriteTargets::projectFolder();
    // Without a project, relative paths that do not climb with ".." count as inside.
    if (project.isEmpty())
        return !QDir::isAbsolutePath(*where) && !where->startsWith(QLatin1String(".."));
    return isUnderFolder(*where, WriteTargets::resolved(project));
}
