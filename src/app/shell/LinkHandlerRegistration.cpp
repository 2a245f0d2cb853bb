/*
 * Makes this program the desktop's handler for its link scheme. ensureRegistered() drives the
 * rest: it writes the desktop entry if the present one does not start this program, then sets the
 * entry as default in the common mimeapps list and in the desktop-specific lists that name another
 * handler. The parsing and building functions work on bytes and strings alone; disk access stays
 * in the small file helpers and ensureRegistered(). Files already right are not written again, so
 * it can be run repeatedly.
 */
#include "app/shell/LinkHandlerRegistration.h"

#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>

namespace LinkHandlerRegistration {

namespace {
const QByteArray defaultsGroup = "[Default Applications]";

// Expects a trimmed line; a trailing space or carriage return would hide the closing bracket.
bool isGroupHeader(const QByteArray& line)
{
    return line.startsWith('[') && line.endsWith(']');
}

// The key of a "key=value" line; empty for comments and other lines.
QByteArray keyOf(const QByteArray& line)
{
    if (line.startsWith('#'))
        return {};
    const qsizetype equals = line.indexOf('=');
    // Spaces around the key are ignored: "Exec = app" gives "Exec".
    return equals < 0 ? QByteArray() : line.left(equals).trimmed();
}

// A file that cannot be opened reads as empty, just like an empty one. Where that difference
// matters, ensureRegistered() uses readWholeFile() instead.
QByteArray readAll(const QString& path)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    return file ? file->readAll() : QByteArray();
}

// Whole or not at all: a list the disk cannot take keeps every choice the user made in it.
bool writeAtomically(const QString& path, const QByteArray& content, QString* error)
{
    FileError failure;
    if (writeFileAtomically(path, content, failure, std::nullopt))
        return true;
    if (error)
        *error = path + QStringLiteral(": ") + failure.text;
    return false;
}

// The Exec value of an entry's [Desktop Entry] group, as written.
QString execOf(const QByteArray& entryText)
{
    // Tracks the current group so that an Exec line in another group, such as a desktop action's,
    // is not taken for the program's own.
    bool inEntry = false;
    for (const QByteArray& raw : entryText.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (isGroupHeader(line))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && keyOf(line) == "Exec")
            return QString::fromUtf8(line.mid(line.indexOf('=') + 1).trimmed());
    }
    // An empty result can never equal execLine(), which always ends in " %u", so an entry without
    // Exec gets rewritten.
    return {};
}
} // namespace

// Escapes in a fixed order: percent signs, then quoting, then the entry file's own backslash
// level. For example, /opt/My App/q becomes "/opt/My App/q" %u, and the dollar sign in /opt/a$b
// ends up behind two backslashes.
QString execLine(const QString& programPath)
{
    QString escaped = programPath;
    // A single percent sign would start a field code such as %u, so a literal one is doubled.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes
        = std::any_of(programPath.begin(), programPath.end(), [](QChar c) { return reserved.contains(c); });
    if (needsQuotes) {
        QString quoted;
        for (const QChar c : escaped) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        // The entry's own escape level doubles every backslash once more.
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        escaped = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // The field code stays outside the quotes, where launchers replace it with the link being
    // opened.
    return escaped + QStringLiteral(" %u");
}

QByteArray entry(const QString& programPath)
{
    // Both values go into one arg() call, which fills the markers in a single pass. With chained
    // calls, a path containing "%2" would have the scheme type put into it.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Quenvale\nGenericName=Voice dictation\n"
                          "GenericName[it]=Dettatura vocale\nComment=Dictate into any application\n"
                          "Comment[it]=Detta in qualsiasi applicazione\nExec=%1\nIcon=quenvale\nTerminal=false\n"
                          "Categories=Utility;Accessibility;\nMimeType=%2;\nStartupNotify=false\n")
        .arg(execLine(programPath), QLatin1String(schemeType))
        .toUtf8();
}

// Returns the handler named by the first line for the type inside the defaults group; the same
// type in other groups, such as added associations, is skipped. A value of "a.desktop;b.desktop;"
// gives "a.desktop", and an empty value gives none.
std::optional<QString> defaultFor(const QByteArray& mimeapps, const QString& type)
{
    bool inDefaults = false;
    for (const QByteArray& raw : mimeapps.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (isGroupHeader(line)) {
            inDefaults = line == defaultsGroup;
            continue;
        }
        if (!inDefaults || keyOf(line) != type.toUtf8())
            continue;
        // The first entry of the list is the one openers use.
        const QByteArray value = line.mid(line.indexOf('=') + 1).trimmed();
        // split() returns at least one element even for an empty value, so constFirst() has
        // something to return.
        const QByteArray first = value.split(';').constFirst().trimmed();
        if (first.isEmpty())
            return std::nullopt;
        return QString::fromUtf8(first);
    }
    return std::nullopt;
}

// Sets the type's default by the smallest edit that works: replace its line, else insert one under
// the existing defaults group, else append a new group. Other lines keep their text and order. The
// line replaced is the first match, the same one defaultFor() reads, so reading the result back
// gives entryName.
QByteArray withDefault(const QByteArray& mimeapps, const QString& type, const QString& entryName)
{
    const QByteArray key = type.toUtf8();
    const QByteArray setting = key + '=' + entryName.toUtf8() + ';';
    QList<QByteArray> lines = mimeapps.split('\n');
    // Text ending in a newline splits into a last empty element. Dropping it keeps the newline
    // added on return from growing the file by a blank line each time; for empty input it leaves
    // no lines at all.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    qsizetype groupAt = -1;
    bool inDefaults = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (isGroupHeader(line)) {
            inDefaults = line == defaultsGroup;
            // The first defaults group is remembered, but the search goes on, since a later group
            // of the same name may hold the key.
            if (inDefaults && groupAt < 0)
                groupAt = i;
            continue;
        }
        if (inDefaults && keyOf(line) == key) {
            lines[i] = setting;
            return lines.join('\n') + '\n';
        }
    }
    if (groupAt >= 0) {
        lines.insert(groupAt + 1, setting);
    } else {
        // A blank line sets the new group off from what precedes it; an empty file begins with the
        // header directly.
        if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append(defaultsGroup);
        lines.append(setting);
    }
    return lines.join('\n') + '\n';
}

QString entryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications/")
        + QLatin1String(entryId);
}

QString mimeappsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

// The entry is written before the lists, so no list is pointed at an entry that could not be
// written. A failure returns at once and leaves earlier writes in place; a later run skips those
// and continues with the rest.
Outcome ensureRegistered(const QString& programPath, QString* error)
{
    const QString type = QLatin1String(schemeType);
    const QString id = QLatin1String(entryId);
    bool changed = false;

    const QByteArray wanted = entry(programPath);
    const QByteArray present = readAll(entryFile());
    // An entry the user edited keeps its other lines as long as it still starts this program.
    if (present.isEmpty() || execOf(present) != execLine(programPath) || !present.contains(schemeType)) {
        // The entry is replaced as a whole here, the user's edits included, for example after the
        // program has moved to another path.
        if (!writeAtomically(entryFile(), wanted, error))
            return Outcome::failed;
        changed = true;
    }

    // Openers read the desktop's own list before the common one: one there that names another handler wins.
    QStringList lists { mimeappsFile() };
    const QString config = QFileInfo(mimeappsFile()).absolutePath();
    const QString desktops = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // The variable can name several desktops: "ubuntu:GNOME" leads to ubuntu-mimeapps.list and
    // gnome-mimeapps.list beside the common list.
    for (const QString& desktop : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString path = config + QLatin1Char('/') + desktop.toLower() + QStringLiteral("-mimeapps.list");
        const auto named = defaultFor(readAll(path), type);
        // A desktop list that is missing or does not name the type is left alone, because it does
        // not override the common list.
        if (named && *named != id)
            lists << path;
    }
    for (const QString& path : lists) {
        QByteArray content;
        // A list that does not exist yet counts as empty and is created by the write below.
        if (QFile::exists(path)) {
            QString unread;
            const std::optional<QByteArray> bytes = readWholeFile(path, &unread);
            if (!bytes) {
                // Never replace a list that could not be read: the user's other choices are in it.
                if (error)
                    *error = path + QStringLiteral(": ") + unread;
                return Outcome::failed;
            }
            content = *bytes;
        }
        // A type without a default compares unequal to the id, so it goes on to be written just
        // like one with another handler.
        if (defaultFor(content, type) == id)
            continue;
        if (!writeAtomically(path, withDefault(content, type, id), error))
            return Outcome::failed;
        changed = true;
    }
    return changed ? Outcome::registered : Outcome::alreadyRegistered;
}

} // namespace LinkHandlerRegistration
