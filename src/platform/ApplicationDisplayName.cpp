/*
 * Finds the name to show for an application id by looking for its desktop entry in an ordered list
 * of folders and picking the best translation of Name from it. forApplicationId supplies the
 * standard folders and the current locale, and goes through forIdentity only when the frontmost
 * application has the same id, because only then is a wmClass at hand to fall back on. Nothing is
 * cached, so each call looks at the disk again.
 */
#include "platform/ApplicationDisplayName.h"

#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/FileOpening.h"

#include <QFile>
#include <QLocale>
#include <QStandardPaths>

namespace {

// Entries are small; anything larger is not a desktop entry worth reading.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

// The desktop-entry escapes a name can hold.
QString unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value is kept as it is. Before a character other than s, n or
        // t the backslash is dropped and the character stays, so "a\\b" gives "a\b" and "a\sb"
        // gives "a b".
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        out += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
    }
    return out;
}

// The files an id may name: the id itself, then with one of its dashes read as a folder separator.
QStringList candidateNames(const QString& desktopId)
{
    QStringList names { desktopId + QStringLiteral(".desktop") };
    // One dash is replaced at a time: "kde-foo-bar" gives kde-foo-bar, kde/foo-bar and
    // kde-foo/bar, but not kde/foo/bar. The i > 0 test also ends the loop at a leading dash, which
    // would otherwise leave an empty folder name.
    for (qsizetype i = desktopId.indexOf(u'-'); i > 0; i = desktopId.indexOf(u'-', i + 1))
        names << desktopId.left(i) + u'/' + desktopId.mid(i + 1) + QStringLiteral(".desktop");
    return names;
}

std::optional<QString> nameInEntry(const QString& path, const QString& locale)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    if (!file || file->size() > kMaxEntryBytes)
        return std::nullopt;
    const QString language = locale.section(u'_', 0, 0);
    const QStringList keys { QStringLiteral("Name[%1]").arg(locale), QStringLiteral("Name[%1]").arg(language),
        QStringLiteral("Name") };
    // Slots run parallel to keys, from the most to the least specific, so the order of lines in
    // the file does not affect which translation wins.
    std::optional<QString> found[3];
    bool inEntry = false;
    for (const QByteArray& raw : file->readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups can carry a Name of their own, so keys count only while the last header
            // seen was exactly this one.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntry || equals <= 0)
            continue;
        const qsizetype key = keys.indexOf(line.left(equals).trimmed());
        // The first occurrence of a key wins, even when its value is empty; the loop below then
        // skips the empty one and tries the next, less specific key.
        if (key >= 0 && !found[key])
            found[key] = unescaped(line.mid(equals + 1).trimmed());
    }
    for (const auto& name : found)
        if (name && !name->isEmpty())
            return name;
    return std::nullopt;
}

} // namespace

QStringList ApplicationDisplayName::applicationFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

std::optional<QString> ApplicationDisplayName::fromDesktopEntry(
    const QString& desktopId, const QStringList& folders, const QString& locale)
{
    // An id is a file name, never a path out of the folder.
    if (desktopId.isEmpty() || desktopId.contains(u'/') || desktopId.startsWith(u'.'))
        return std::nullopt;
    for (const QString& folder : folders) {
        for (const QString& name : candidateNames(desktopId)) {
            const QString path = folder + u'/' + name;
            // The first file that exists settles the answer, even when it yields no name: an entry
            // in an earlier folder hides one with the same id in a later folder.
            if (QFile::exists(path))
                return nameInEntry(path, locale);
        }
    }
    return std::nullopt;
}

std::optional<QString> ApplicationDisplayName::forIdentity(
    const ApplicationIdentity& identity, const QStringList& folders, const QString& locale)
{
    // An empty appId is refused by fromDesktopEntry, so such an identity goes straight on to its
    // wmClass.
    if (auto name = fromDesktopEntry(identity.appId, folders, locale))
        return name;
    if (!identity.wmClass.isEmpty())
        return identity.wmClass;
    return std::nullopt;
}

std::optional<QString> ApplicationDisplayName::forApplicationId(const QString& appId)
{
    const QStringList folders = applicationFolders();
    const QString locale = QLocale().name();
    if (const auto front = Facility<FrontmostApplication>::get()->frontmost(); front && front->appId == appId)
        return forIdentity(*front, folders, locale);
    return fromDesktopEntry(appId, folders, locale);
}
