/*
 * Plays one archived dictation at a time and tells the rows which one it is. toggle stops whatever
 * plays, loads the clip (decoding it to a temporary WAV if needed), starts playback and only then
 * sets playingID. stop is the common way out, for the user's click, for a replacement and for the
 * natural end.
 */
#include "learning/QVDictationPlayer.h"

#include "core/Localization.h"
#include "platform/AudioTools.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/SoundOutput.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {
// The clip of an archived file: read directly when the sound library knows its format (WAV), else
// decoded first (the archive keeps AAC).
std::shared_ptr<const SoundClip> loadClip(SoundOutput& output, AudioTools& tools, const QString& file, QString* error)
{
    // The direct load's error is kept apart, to be reported if decoding cannot be tried or fails
    // without a message.
    QString direct;
    if (auto clip = output.load(file, &direct))
        return clip;
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *error = direct;
        return nullptr;
    }
    const QString wav = scratch.filePath(QStringLiteral("playback.wav"));
    const AudioTools::Result decoded = tools.decodeToWav16kMono(file, wav);
    if (!decoded.ok) {
        *error = decoded.message.isEmpty() ? direct : decoded.message;
        return nullptr;
    }
    // The load runs before scratch goes out of scope, which deletes the directory and the WAV in
    // it.
    return output.load(wav, error);
}
} // namespace

QVDictationPlayer::QVDictationPlayer(
    std::shared_ptr<SoundOutput> output, std::shared_ptr<AudioTools> tools, Toast toast)
    : m_output(std::move(output))
    , m_tools(std::move(tools))
    , m_toast(std::move(toast))
{
    if (!m_toast)
        m_toast = [](const QString& text, QVToastCenter::Kind kind) { QVToastCenter::shared().showToast(text, kind); };
}

QVDictationPlayer::~QVDictationPlayer() = default;

bool QVDictationPlayer::toggle(const QString& id, const std::optional<QString>& audioFile)
{
    requireMainThread("QVDictationPlayer::toggle");
    if (m_playingID == id) {
        stop();
        return true;
    }
    // Runs before the checks, so a dictation without audio still silences the previous one. Going
    // from one playing dictation to another thus signals playingIDChanged twice: first absent,
    // then the new id.
    stop();
    if (!audioFile || !QFileInfo(*audioFile).isFile()) {
        m_toast(translate(QStringLiteral("Audio non disponibile"), QStringLiteral("Audio not available")),
            QVToastCenter::Kind::off);
        return false;
    }
    QString error;
    const auto clip = loadClip(*m_output, *m_tools, *audioFile, &error);
    if (!clip) {
        fail(error);
        return false;
    }
    m_player = m_output->startPlayback(clip, &error);
    if (!m_player) {
        qv::log(QStringLiteral("audio: il server audio non ha preso la riproduzione: ") + error);
        fail(QStringLiteral("play() = false"));
        return false;
    }
    // The handler keeps its own copy of id, since stop clears m_playingID before finished is
    // emitted. The raw player pointer serves for comparison only.
    connect(m_player.get(), &SoundPlayback::finished, this, [this, player = m_player.get(), id](bool) {
        // A finish of a playback already replaced is not this one's end.
        if (m_player.get() != player)
            return;
        stop();
        Q_EMIT finished(id);
    });
    setPlayingID(id);
    return true;
}

void QVDictationPlayer::stop()
{
    if (m_player) {
        m_player->stop();
        // Dropped later: stop may be reached from the playback's own signal.
        m_player.release()->deleteLater();
    }
    setPlayingID(std::nullopt);
}

void QVDictationPlayer::setPlayingID(std::optional<QString> id)
{
    // No signal without a change, so stop with nothing playing stays silent.
    if (m_playingID == id)
        return;
    m_playingID = std::move(id);
    Q_EMIT playingIDChanged();
}

// The detailed reason goes to the log; the user sees one general message.
void QVDictationPlayer::fail(const QString& description)
{
    qv::log(QStringLiteral("audio: riproduzione fallita (") + description + QLatin1Char(')'));
    m_toast(translate(QStringLiteral("Non riesco a riprodurre l'audio"), QStringLiteral("Can't play this audio")),
        QVToastCenter::Kind::off);
}
