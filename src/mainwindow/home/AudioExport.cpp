/*
 * Saves an archived recording in the format that the destination's extension asks for. write gets
 * the method from formatFor, then either copies the bytes or hands a converter to
 * convertAtomically, which reserves a file beside the destination, lets the converter fill it and
 * swaps it in. Failures come back as a Result, with a fault kind derived from errno where the file
 * layer reports one.
 */
#include "mainwindow/home/AudioExport.h"

#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"
#include "platform/AudioTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace AudioExport {

// Only the part after the last dot counts: "Memo.WAV" gives wav16kMono and "memo" a plain copy,
// while "call 3.5" has the suffix "5" and is unsupported.
Format formatFor(const QString& destination)
{
    const QString extension = QFileInfo(destination).suffix().toLower();
    if (extension.isEmpty() || extension == QStringLiteral("m4a") || extension == QStringLiteral("mp4"))
        return { Method::copy, {}, {} };
    if (extension == QStringLiteral("wav"))
        return { Method::wav16kMono, {}, {} };
    if (extension == QStringLiteral("mp3"))
        return { Method::transcode, QStringLiteral("mp3"), QStringLiteral("libmp3lame") };
    // The archive already holds AAC, so the stream is only wrapped anew as ADTS and not encoded a
    // second time.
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

Result failed(const FileError& error)
{
    return { false, error.text, FileFault::ofErrno(error.code) };
}

// The exported file reads like any file the user saves, not like a private temporary one.
QFileDevice::Permissions exportPermissions(const QString& destination)
{
    // Replacing a file keeps the permissions it had; a new one gets 0644.
    return QFileInfo::exists(destination)
        ? QFile::permissions(destination)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
}

Result copyAtomically(const QString& source, const QString& destination)
{
    FileError error;
    if (!copyFileAtomically(source, destination, error, { exportPermissions(destination), {}, false }))
        return failed(error);
    return { true, {} };
}

// The converter writes into a file beside the destination, which then takes its place in one rename.
template <class Convert> Result convertAtomically(const QString& destination, Convert convert)
{
    FileError error;
    const std::optional<QString> part = reserveFileBeside(destination, error);
    if (!part)
        return { false, error.text, FileFault::ofErrno(error.code) };
    const Result converted = convert(*part);
    // A converter may report success and still leave nothing, so the size is checked as well. The
    // reserved file is removed here because replaceFileWith, which would otherwise deal with it,
    // hasn't been called yet; the destination is untouched.
    if (!converted.ok || QFileInfo(*part).size() <= 0) {
        QFile::remove(*part);
        // The converter's own message is kept when it failed; both cases leave the fault at its
        // default, other.
        return converted.ok ? Result { false, QStringLiteral("conversione vuota") } : converted;
    }
    // The file layer renames it or removes it.
    if (!replaceFileWith(*part, destination, error, exportPermissions(destination)))
        return failed(error);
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
    // The message shows the suffix as typed, not in lower case.
    return { false, QStringLiteral("formato non supportato: .") + QFileInfo(destination).suffix() };
}

} // namespace AudioExport
