/*
 * Stores each secret as one file whose path is derived from service and account, so read, write
 * and remove find the same item without an index. Writing prepares the folder first and then
 * replaces the file atomically. Reading checks the file's mode before opening it and refuses one
 * that is too wide.
 */
#include "platform/OwnerOnlyFileSecretStore.h"

#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr QFileDevice::Permissions ownerFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Only letters, digits, dots and dashes reach a file name.
QString safeName(const QString& text)
{
    // A slash becomes an underscore, so neither part can add a path level; accented letters are
    // replaced too, because of the limit at 128. "my app/é" gives "my_app__".
    QString name;
    for (const QChar c : text)
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-')
            ? c
            : QLatin1Char('_');
    return name;
}
} // namespace

OwnerOnlyFileSecretStore::OwnerOnlyFileSecretStore(QString folder)
    : m_folder(std::move(folder))
{
}

QString OwnerOnlyFileSecretStore::describe() const
{
    return QStringLiteral("file 0600 in ") + m_folder;
}

QString OwnerOnlyFileSecretStore::filePath(const QString& service, const QString& account) const
{
    return m_folder + QLatin1Char('/') + safeName(service) + QLatin1Char('.') + safeName(account);
}

bool OwnerOnlyFileSecretStore::prepareFolder(QString* error) const
{
    // mkpath also succeeds on a folder that already exists, so each write sets the mode to 0700
    // again.
    if (!QDir().mkpath(m_folder) || !QFile::setPermissions(m_folder, ownerFolder)) {
        if (error)
            *error = QStringLiteral("cartella %1 non preparabile").arg(m_folder);
        return false;
    }
    return true;
}

// A missing file is notFound, while a wide mode or a failed opening is failed with a reason. Qt
// also reports the current user's own rights as ReadUser and WriteUser, so these are allowed
// beside the owner's; with mode 0644 ReadGroup is left over and the read fails.
SecretStore::ReadResult OwnerOnlyFileSecretStore::read(const QString& service, const QString& account)
{
    const QString path = filePath(service, account);
    if (!QFile::exists(path))
        return {};
    // A secret others could read or change is not trusted.
    if (QFile::permissions(path) & ~(ownerFile | QFileDevice::ReadUser | QFileDevice::WriteUser))
        return { ReadStatus::failed, {}, QStringLiteral("permessi troppo larghi su ") + path };
    QString error;
    const std::unique_ptr<QFile> file = openFileForReading(path, &error);
    if (!file)
        return { ReadStatus::failed, {}, error };
    return { ReadStatus::found, file->readAll(), {} };
}

bool OwnerOnlyFileSecretStore::write(
    const QString& service, const QString& account, const QByteArray& data, QString* error)
{
    if (!prepareFolder(error))
        return false;
    // The temporary file is made owner-only before the secret goes in.
    return writeFileAtomically(filePath(service, account), data, error, ownerFile);
}

bool OwnerOnlyFileSecretStore::remove(const QString& service, const QString& account)
{
    const QString path = filePath(service, account);
    return !QFile::exists(path) || QFile::remove(path);
}
