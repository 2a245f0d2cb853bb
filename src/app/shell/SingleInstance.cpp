#include "app/shell/SingleInstance.h"

#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A hand-over line is a link; the reader stops at this size so a stray client cannot grow memory without end.
constexpr qint64 maxHandOverBytes = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    // A shared temporary folder needs a folder of this user's own, or one user's copy would refuse another's.
    return QDir(temporaryDirectory()).filePath(QStringLiteral("quenvale-%1").arg(::getuid()));
}

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("quenvale.lock"));
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("quenvale.sock"));
}

bool SingleInstance::folderIsPrivate() const
{
    const QByteArray path = QFile::encodeName(m_folder);
    // Made owner-only in one step, so nobody can slip in between creating and restricting it.
    if (::mkdir(path.constData(), 0700) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(m_folder).path());
        (void)::mkdir(path.constData(), 0700);
    }
    // In a shared temporary folder anyone may have made it first: only a real folder of this user's own,
    // closed to everyone else, may hold the lock and the socket.
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 0077) != 0) {
        qv::log(QStringLiteral("istanza: cartella %1 rifiutata (non è una cartella privata di questo utente)")
                    .arg(m_folder));
        return false;
    }
    return true;
}

SingleInstance::Claim SingleInstance::claim()
{
    if (!folderIsPrivate())
        return Claim::unchecked;
    m_lock = makeLockFile(lockPath());
    // Only a dead owner makes the lock stale, never its age: the program runs for days.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return Claim::primary;
    }
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString app;
        if (m_lock->getLockInfo(&pid, &host, &app))
            m_otherPid = pid;
        return Claim::otherRunning;
    }
    qv::log(QStringLiteral("istanza: blocco %1 non utilizzabile, avvio senza controllo").arg(lockPath()));
    m_lock.reset();
    return Claim::unchecked;
}

void SingleInstance::listen()
{
    // We hold the lock, so a socket file left here belongs to a copy that is gone.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        qv::log(QStringLiteral("istanza: socket %1 non in ascolto: %2").arg(socketPath(), m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // A second start hands over and hangs up at once; a client that lingers is cut off.
        QTimer::singleShot(10000, socket, [socket] {
            socket->setProperty("qvDropped", true);
            socket->abort();
        });
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            if (socket->bytesAvailable() > maxHandOverBytes) {
                qv::log(QStringLiteral("istanza: consegna troppo lunga, scartata"));
                socket->setProperty("qvDropped", true);
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            socket->deleteLater();
            if (socket->property("qvDropped").toBool())
                return;
            QStringList urls;
            const QList<QByteArray> lines = socket->readAll().split('\n');
            for (const QByteArray& line : lines) {
                const QString url = QString::fromUtf8(line).trimmed();
                if (!url.isEmpty())
                    urls << url;
            }
            if (!urls.isEmpty()) {
                qv::log(QStringLiteral("istanza: %1 link ricevuti da un secondo avvio").arg(urls.size()));
                Q_EMIT urlsReceived(urls);
                return;
            }
            // A second start without links: the user opened the program again and expects to see it.
            qv::log(QStringLiteral("istanza: un secondo avvio chiede la finestra principale"));
            Q_EMIT reopenRequested();
        });
    }
}

bool SingleInstance::handOver(const QStringList& urls, std::chrono::milliseconds deadline) const
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The running copy may hold the lock a moment before its socket listens: retry until the deadline.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        const int left = int(std::max<qint64>(1, deadline.count() - elapsed.elapsed()));
        if (socket.waitForConnected(left)) {
            QByteArray payload;
            for (const QString& url : urls)
                payload += url.toUtf8() + '\n';
            socket.write(payload);
            const bool written = socket.waitForBytesWritten(left) || socket.bytesToWrite() == 0;
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(left);
            return written;
        }
        if (elapsed.elapsed() >= deadline.count())
            return false;
        QThread::msleep(50);
    }
}
