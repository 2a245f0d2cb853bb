/*
 * Turns the highlights figures into a PNG inside a private temporary folder and offers that file
 * for saving, copying or opening. shareHighlights drives the chain: prepareShare renders, encodes
 * and writes, and the menu's actions then work from the file's path alone. The folder's path lives
 * in one function-local static that is read and changed without a lock, so the chain belongs on a
 * single thread. A failure stops the chain as an empty optional or false, with a log line on the
 * way.
 */
#include "insights/HighlightsSharing.h"

#include "core/Localization.h"
#include "insights/HighlightsCardView.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "uikit/QVToastCenter.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace HighlightsSharing {

namespace {
constexpr double pixelRatio = 2.0;
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Hands out a reference, so privateShareFolder can overwrite or clear the path that later calls
// will find.
QString& folderPath()
{
    static QString path;
    return path;
}

// Our own folder still: a directory owned by this user that no one else may enter.
bool isPrivateFolder(const QString& path)
{
    struct stat info { };
    // lstat does not follow a symbolic link, so a link standing in the folder's place is seen as a
    // link and fails the directory test.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // The mask covers the bits of group and others: 0700 & 0077 is 0 and passes, 0750 & 0077 is
    // 0050 and fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}
} // namespace

QImage renderHighlightsImage(const HighlightsData& data, HighlightsCardColor colour, const std::optional<QString>& lang)
{
    // QImage is sized in pixels while the card is painted in points: a side of 640 points needs
    // 1280 pixels, and the device pixel ratio set below bridges the two.
    QImage image(
        QSize(int(HighlightsCardView::cardWidth * pixelRatio), int(HighlightsCardView::cardHeight * pixelRatio)),
        QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage holds uninitialised pixels, so it is cleared before painting; what the card
    // leaves uncovered stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    HighlightsCardView::paint(painter, data, colour, lang, {});
    return image;
}

std::optional<QByteArray> renderHighlightsPNG(
    const HighlightsData& data, HighlightsCardColor colour, const std::optional<QString>& lang)
{
    const QImage image = renderHighlightsImage(data, colour, lang);
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

QString shareFileName(const QDate& day)
{
    // The same day gives the same name, so a second share that day reuses the path. An invalid
    // date turns into empty text and leaves only the prefix and the suffix.
    return QStringLiteral("Quenvale-Highlights-") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".png");
}

std::optional<QString> privateShareFolder(QString* error)
{
    QString& path = folderPath();
    // Checked again on each call, since a temporary folder can be removed while the process runs;
    // a failed check falls through to making a new one.
    if (!path.isEmpty() && isPrivateFolder(path))
        return path;
    // A random name made by the system with mode 0700: nothing of another user can be there first.
    QByteArray pattern
        = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("quenvale-highlights-XXXXXX")));
    // mkdtemp replaces the six X in place, so pattern must be writable and holds the real name
    // only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        path.clear();
        return std::nullopt;
    }
    path = QFile::decodeName(pattern);
    return path;
}

std::optional<QString> writeShareFile(const QByteArray& png, const QDate& day, QString* error)
{
    const auto folder = privateShareFolder(error);
    if (!folder)
        return std::nullopt;
    const QString path = QDir(*folder).filePath(shareFileName(day));
    if (!writeFileAtomically(path, png, error, ownerOnly))
        return std::nullopt;
    return path;
}

std::optional<QString> prepareShare(
    const HighlightsData& data, HighlightsCardColor colour, const std::optional<QString>& lang, const QDate& day)
{
    // Rendering comes before any file work, so a failed drawing leaves the disk untouched.
    const auto png = renderHighlightsPNG(data, colour, lang);
    if (!png) {
        qv::log(QStringLiteral("highlights: resa fallita, niente da condividere"));
        return std::nullopt;
    }
    QString error;
    const auto file = writeShareFile(*png, day, &error);
    if (!file) {
        qv::log(QStringLiteral("highlights: scrittura fallita — ") + error);
        return std::nullopt;
    }
    return file;
}

bool saveCopy(const QString& sharedFile, const QString& destination)
{
    const auto data = readWholeFile(sharedFile);
    QString error;
    // The read is tested first, so destination is not written when the source cannot be read;
    // error is then still empty.
    if (!data || !writeFileAtomically(destination, *data, &error)) {
        qv::log(QStringLiteral("highlights: salvataggio fallito in %1 — %2").arg(destination, error));
        return false;
    }
    qv::log(QStringLiteral("highlights: immagine salvata in ") + destination);
    return true;
}

bool saveCopyAndSay(const QString& sharedFile, const QString& destination)
{
    const bool saved = saveCopy(sharedFile, destination);
    QVToastCenter::shared().showToast(saved ? translate(QStringLiteral("Salvato"), QStringLiteral("Saved"))
                                            : translate(QStringLiteral("Salvataggio non riuscito — riprova"),
                                                  QStringLiteral("Couldn't save — try again")),
        saved ? QVToastCenter::Kind::success : QVToastCenter::Kind::off);
    return saved;
}

bool copyImageToClipboard(const QString& sharedFile)
{
    const QImage image(sharedFile);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (image.isNull() || !clipboard) {
        qv::log(QStringLiteral("highlights: copia negli appunti fallita"));
        return false;
    }
    // The clipboard receives pixels, not a path, so pasting does not depend on the file staying in
    // place.
    clipboard->setImage(image);
    qv::log(QStringLiteral("highlights: immagine copiata negli appunti"));
    return true;
}

bool openWithDesktop(const QString& sharedFile)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        qv::log(QStringLiteral("highlights: xdg-open non trovato, immagine non aperta"));
        return false;
    }
    // This only tells whether xdg-open was launched, not whether a viewer showed the image. The
    // path travels as its own argument, so it needs no quoting.
    if (!QProcess::startDetached(opener, { sharedFile })) {
        qv::log(QStringLiteral("highlights: xdg-open non avviato"));
        return false;
    }
    qv::log(QStringLiteral("highlights: immagine aperta con xdg-open"));
    return true;
}

void shareHighlights(
    const HighlightsData& data, HighlightsCardColor colour, const std::optional<QString>& lang, QWidget* anchor)
{
    const auto file = prepareShare(data, colour, lang, QDate::currentDate());
    if (!file)
        return;
    QWidget* host = anchor ? anchor : QApplication::activeWindow();
    if (!host)
        return;
    auto* menu = new QMenu(host);
    // popup returns at once, so the menu has to outlive this function and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString path = *file;
    // The save dialog belongs to the window rather than to the menu, which deletes itself on
    // closing and would take a child dialog with it.
    QPointer<QWidget> parent(host->window());
    menu->addAction(translate(QStringLiteral("Salva immagine…"), QStringLiteral("Save image…")), menu, [path, parent] {
        const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                                      .filePath(QFileInfo(path).fileName());
        auto* dialog
            = new QFileDialog(parent, translate(QStringLiteral("Salva Highlights"), QStringLiteral("Save Highlights")));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->selectFile(suggested);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [path](const QString& chosen) {
            if (!chosen.isEmpty())
                saveCopyAndSay(path, chosen);
        });
        // open also returns at once, so the chosen name arrives through fileSelected; a cancelled
        // dialog saves nothing.
        dialog->open();
    });
    menu->addAction(translate(QStringLiteral("Copia immagine"), QStringLiteral("Copy image")), menu,
        [path] { copyImageToClipboard(path); });
    menu->addAction(translate(QStringLiteral("Apri"), QStringLiteral("Open")), menu, [path] { openWithDesktop(path); });
    const QPoint at
        = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : host->mapToGlobal(host->rect().center());
    menu->popup(at);
}

} // namespace HighlightsSharing
