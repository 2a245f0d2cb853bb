#include "platform/AudioTools.h"

#include "platform/ChildProcess.h"

#include <QFileInfo>

namespace {
class NullAudioTools final : public AudioTools {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("ffmpeg non trovato nel PATH"); }
    std::optional<QString> convertToAac(const QString&, const QString&, int, std::chrono::milliseconds) override
    {
        return unavailableReason();
    }
};

class FfmpegAudioTools final : public AudioTools {
public:
    explicit FfmpegAudioTools(QString program)
        : m_program(std::move(program))
    {
    }
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::optional<QString> convertToAac(const QString& wavPath, const QString& m4aPath, int bitRate,
                                        std::chrono::milliseconds timeout) override
    {
        const CommandResult result = runCommand(
            m_program,
            {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
             QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), wavPath, QStringLiteral("-c:a"),
             QStringLiteral("aac"), QStringLiteral("-b:a"), QString::number(bitRate), QStringLiteral("-f"),
             QStringLiteral("mp4"), m4aPath},
            timeout);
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

private:
    QString m_program;
};
} // namespace

std::shared_ptr<AudioTools> AudioTools::makeNull()
{
    return std::make_shared<NullAudioTools>();
}

std::shared_ptr<AudioTools> AudioTools::makeSystem()
{
    const QString program = findOnPath(QStringLiteral("ffmpeg"));
    if (program.isEmpty())
        return makeNull();
    return std::make_shared<FfmpegAudioTools>(program);
}
