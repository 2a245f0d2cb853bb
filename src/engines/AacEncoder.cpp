/*
 * Compresses a WAV by one of two routes and reports problems as text: an empty optional means
 * success, a string says what went wrong. The route is picked once, by whether the audio tools are
 * available, and a failure on it goes back to the caller without a try on the other.
 */
#include "engines/AacEncoder.h"

#include "platform/AudioTools.h"
#include "platform/ChildProcess.h"

#include <QFileInfo>

namespace AacEncoder {
namespace {
std::optional<QString> encodeWithFfmpeg(const QString& wavPath, const QString& m4aPath, int bitRate,
                                        std::chrono::milliseconds timeout)
{
    const QString program = findOnPath(QStringLiteral("ffmpeg"));
    if (program.isEmpty())
        return QStringLiteral("ffmpeg non trovato nel PATH");
    // -nostdin keeps ffmpeg from reading the parent's input, -y overwrites an existing target
    // without asking, and -f mp4 sets the container whatever the target's extension is.
    const CommandResult result = runCommand(
        program,
        {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-y"), QStringLiteral("-i"), wavPath, QStringLiteral("-c:a"), QStringLiteral("aac"),
         QStringLiteral("-b:a"), QString::number(bitRate), QStringLiteral("-f"), QStringLiteral("mp4"), m4aPath},
        timeout);
    // The checks run from launch to time limit to exit code, because an exit code says something
    // only about a process that started and finished.
    if (!result.started)
        return QStringLiteral("ffmpeg non avviabile: ") + QString::fromUtf8(result.standardError);
    if (result.timedOut)
        return QStringLiteral("ffmpeg non ha finito in tempo");
    if (result.exitCode != 0)
        return QStringLiteral("ffmpeg uscito con codice %1: %2")
            .arg(result.exitCode)
            .arg(QString::fromUtf8(result.standardError).trimmed().left(200));
    if (!QFileInfo::exists(m4aPath))
        return QStringLiteral("ffmpeg non ha prodotto il file");
    return std::nullopt;
}
} // namespace

std::optional<QString> encode(
    AudioTools& tools, const QString& wavPath, const QString& m4aPath, int bitRate, std::chrono::milliseconds timeout)
{
    // The desktop's audio tools when they work here; ffmpeg directly otherwise.
    if (tools.isAvailable()) {
        const auto result = tools.encodeAac(wavPath, m4aPath, bitRate);
        if (result.ok)
            return std::nullopt;
        return result.message;
    }
    return encodeWithFfmpeg(wavPath, m4aPath, bitRate, timeout);
}
} // namespace AacEncoder
