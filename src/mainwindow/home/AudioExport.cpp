#include "mainwindow/home/AudioExport.h"

#include "platform/AudioTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace AudioExport {

Format formatFor(const QString& destination)
{
    const QString extension = QFileInfo(destination).suffix().toLower();
    if (extension.isEmpty() || extension == QStringLiteral("m4a") || extension == QStringLiteral("mp4"))
        return { Method::copy, {}, {} };
    if (extension == QStringLiteral("wav"))
        return { Method::wav16kMono, {}, {} };
    if (extension == QStringLiteral("mp3"))
        return { Method::transcode, QStringLiteral("mp3"), QStringLiteral("libmp3lame") };
    if (extension == QStringLiteral("aac"))
        return { Method::transcode, QStringLiteral("adts"), QStringLiteral("copy") };
    if (extension == QStringLiteral("flac"))
        return { Method::transcode, QStringLiteral("flac"), QStringLiteral("flac") };
    if (extension == QStringLiteral("ogg") || extension == QStringLiteral("oga"))
        return { Method::transcode, QStringLiteral("ogg"), QStringLiteral("libvorbis") };
    if (extension == QStringLiteral("opus"))
        return { Method::transcode, QStringLiteral("opus"), QStringLiteral("libopus") };
    return { Method::unsupported, {}, {} };
}

namespace {

// A failure whose cause is the errno the failing call left (read before anything else can change it).
Result failed(int code, const QString& message)
{
    return { false, message, FileFault::ofErrno(code) };
}

Result copyAtomically(const QString& source, const QString& destination)
{
    QFile input(source);
    errno = 0;
    if (!input.open(QIODevice::ReadOnly)) {
        const int code = errno;
        return failed(code, QStringLiteral("audio non leggibile: ") + input.errorString());
    }
    QSaveFile output(destination);
    errno = 0;
    if (!output.open(QIODevice::WriteOnly)) {
        const int code = errno;
        return failed(code, output.errorString());
    }
    while (!input.atEnd()) {
        errno = 0;
        const QByteArray block = input.read(1 << 16);
        if (block.isEmpty() && input.error() != QFileDevice::NoError) {
            const int code = errno;
            return failed(code, QStringLiteral("audio non leggibile: ") + input.errorString());
        }
        errno = 0;
        if (output.write(block) != block.size()) {
            const int code = errno;
            return failed(code, output.errorString());
        }
    }
    errno = 0;
    if (!output.commit()) {
        const int code = errno;
        return failed(code, output.errorString());
    }
    return { true, {} };
}

// The converter writes into a file beside the destination, which then takes its place in one rename.
template <class Convert> Result convertAtomically(const QString& destination, Convert convert)
{
    const QFileInfo target(destination);
    QTemporaryFile part(
        target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    errno = 0;
    if (!part.open()) {
        const int code = errno;
        return failed(code, part.errorString());
    }
    part.close();
    const Result converted = convert(part.fileName());
    if (!converted.ok)
        return converted;
    if (QFileInfo(part.fileName()).size() <= 0)
        return { false, QStringLiteral("conversione vuota") };
    // The exported file reads like any file the user saves, not like a private temporary one.
    const auto permissions = target.exists()
        ? QFile::permissions(destination)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(part.fileName(), permissions);
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(destination).constData()) != 0) {
        const int code = errno;
        return failed(code, QStringLiteral("rinomina non riuscita: ") + QString::fromLocal8Bit(std::strerror(code)));
    }
    part.setAutoRemove(false);
    return { true, {} };
}

} // namespace

Result write(AudioTools& tools, const QString& archivedAudio, const QString& destination)
{
    const Format format = formatFor(destination);
    switch (format.method) {
    case Method::copy:
        return copyAtomically(archivedAudio, destination);
    case Method::wav16kMono:
        return convertAtomically(destination, [&](const QString& part) {
            const auto r = tools.decodeToWav16kMono(archivedAudio, part);
            return Result { r.ok, r.message };
        });
    case Method::transcode:
        return convertAtomically(destination, [&](const QString& part) {
            const auto r = tools.transcode(archivedAudio, part, format.container, format.codec);
            return Result { r.ok, r.message };
        });
    case Method::unsupported:
        break;
    }
    return { false, QStringLiteral("formato non supportato: .") + QFileInfo(destination).suffix() };
}

} // namespace AudioExport
