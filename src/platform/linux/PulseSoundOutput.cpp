/*
 * Plays sound clips through PulseAudio streams in two ways. Short cues from play() are written
 * whole as soon as their stream is ready, while startPlayback() returns an object that feeds its
 * clip piece by piece as the server asks for data. Both then drain the stream, disconnect it, and
 * free its record in the state callback once it has failed or terminated. A record can therefore
 * outlive the object that started it, so stopping clears its owner pointer under the loop's lock
 * before that object goes away.
 */
#include "platform/SoundOutput.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/MainThread.h"
#include "platform/linux/PulseContext.h"

#include <pulse/pulseaudio.h>
#include <sndfile.h>

#include <algorithm>
#include <map>

namespace {

using SndFilePtr = std::unique_ptr<SNDFILE, decltype(&sf_close)>;

// One playback stream; owned by the output's table while it plays, freed when the stream ends.
struct Playing {
    pa_stream* stream = nullptr;
    std::shared_ptr<const SoundClip> clip;
    bool cancelled = false; // stopped before the server made it ready
    class PulseSoundOutput* owner = nullptr; // none once stopped or replaced
};

class PulsePlayback;

// The stream of one playback. Touched only under the loop's lock; freed when the stream ends.
struct LongPlay {
    pa_stream* stream = nullptr;
    std::shared_ptr<const SoundClip> clip;
    // Bytes of the clip handed to the server so far; moves forward in whole frames.
    qsizetype written = 0;
    // Also marks that the end of the clip has been reached, so it is kept until the stream ends
    // instead of being released at once.
    pa_operation* drain = nullptr;
    bool drained = false;
    bool stopped = false; // ended by the caller: disconnect as soon as the server allows it
    PulsePlayback* owner = nullptr; // none once stopped or destroyed
};

// A clip fed to the server as it asks for more, so a long recording never sits in its buffers at once.
class PulsePlayback final : public SoundPlayback {
public:
    explicit PulsePlayback(std::shared_ptr<PulseContext> context)
        : m_context(std::move(context))
    {
    }
    ~PulsePlayback() override { stop(); }

    bool start(const std::shared_ptr<const SoundClip>& clip, QString* error)
    {
        // Held until m_play is set: the stream's callbacks run on the loop's thread under this
        // lock, so they cannot see a half-finished start.
        PulseContext::Lock lock(*m_context);
        pa_sample_spec spec { PA_SAMPLE_S16LE, uint32_t(clip->sampleRate), uint8_t(clip->channels) };
        pa_stream* stream = pa_stream_new(m_context->context(), "quenvale playback", &spec, nullptr);
        // On failure the reason is written without a null check, so callers must pass a valid
        // error pointer.
        if (!stream) {
            *error = QString::fromUtf8(pa_strerror(pa_context_errno(m_context->context())));
            return false;
        }
        auto* play = new LongPlay { stream, clip, 0, nullptr, false, false, this };
        pa_stream_set_state_callback(stream, &PulsePlayback::onState, play);
        pa_stream_set_write_callback(stream, &PulsePlayback::onWritable, play);
        if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
            *error = QString::fromUtf8(pa_strerror(pa_context_errno(m_context->context())));
            // The stream never got going, so no state callback will free the record; it is
            // detached and freed here instead.
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_unref(stream);
            delete play;
            return false;
        }
        m_play = play;
        m_playing = true;
        return true;
    }

    void stop() override
    {
        // Cleared before anything else, so an end notice already on its way to the main thread is
        // ignored by ended() and finished is not emitted for a playback the caller stopped.
        m_playing = false;
        PulseContext::Lock lock(*m_context);
        if (!m_play)
            return;
        // From here the record belongs to the callbacks alone: with no owner, onState frees it
        // without touching this object.
        m_play->owner = nullptr;
        m_play->stopped = true;
        pa_stream_set_write_callback(m_play->stream, nullptr, nullptr);
        // A stream still being created cannot be disconnected yet; the stopped flag makes onState
        // do it when the stream becomes ready.
        if (pa_stream_get_state(m_play->stream) == PA_STREAM_READY)
            pa_stream_disconnect(m_play->stream);
        m_play = nullptr;
    }

    bool isPlaying() const override { return m_playing; }

private:
    // On the main thread.
    void ended(bool successfully)
    {
        if (!m_playing)
            return;
        m_playing = false;
        Q_EMIT finished(successfully);
    }

    static void onWritable(pa_stream* stream, size_t bytes, void* userdata)
    {
        auto* play = static_cast<LongPlay*>(userdata);
        // The server may ask for more data after the last piece was written; a second drain must
        // not be started.
        if (play->stopped || play->drain)
            return;
        const QByteArray& samples = play->clip->samples;
        const size_t frame = size_t(play->clip->channels) * 2;
        // Takes the smaller of what the server wants and what is left, then rounds down to whole
        // frames. In stereo a frame is 4 bytes, so a request for 4098 bytes sends 4096; sending
        // part of a frame would be rejected.
        size_t count = std::min(bytes, size_t(samples.size() - play->written));
        count -= count % frame;
        if (count > 0) {
            pa_stream_write(stream, samples.constData() + play->written, count, nullptr, 0, PA_SEEK_RELATIVE);
            play->written += qsizetype(count);
        }
        // Less than one frame left counts as the end. A stereo clip of 10 bytes sends 8, and the 2
        // that remain cannot be played, so waiting for exactly zero would never finish.
        if (samples.size() - play->written < qsizetype(frame)) {
            // The drain callback runs once the server has played what it holds. It records the
            // outcome before disconnecting, because onState reads drained when the stream
            // terminates.
            play->drain = pa_stream_drain(
                stream,
                [](pa_stream* s, int success, void* data) {
                    static_cast<LongPlay*>(data)->drained = success != 0;
                    pa_stream_disconnect(s);
                },
                play);
        }
    }

    static void onState(pa_stream* stream, void* userdata)
    {
        auto* play = static_cast<LongPlay*>(userdata);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        // Completes a stop() that came while the stream was still being created. The record is not
        // freed yet: the disconnect leads to another call with TERMINATED.
        if (state == PA_STREAM_READY && play->stopped) {
            pa_stream_disconnect(stream);
            return;
        }
        if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
            return;
        if (PulsePlayback* owner = play->owner) {
            // The owner is alive: its destructor takes this lock before it goes.
            owner->m_play = nullptr;
            // Termination alone is not success, since a stream can also end before its clip has
            // been played out; only a completed drain shows that it was.
            const bool successfully = state == PA_STREAM_TERMINATED && play->drained;
            onMain(owner, [owner, successfully] { owner->ended(successfully); });
        }
        // The drain's callback holds the record as its userdata, so it must be cancelled before
        // the record is deleted.
        if (play->drain) {
            pa_operation_cancel(play->drain);
            pa_operation_unref(play->drain);
        }
        // Detached first, so that no later callback can be given the deleted record.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        delete play;
    }

    std::shared_ptr<PulseContext> m_context;
    LongPlay* m_play = nullptr; // under the loop's lock
    bool m_playing = false; // main thread
};

class PulseSoundOutput final : public SoundOutput {
public:
    explicit PulseSoundOutput(std::shared_ptr<PulseContext> context)
        : m_context(std::move(context))
    {
    }

    ~PulseSoundOutput() override
    {
        // The lock keeps onState from erasing entries while the table is being walked. The records
        // are not freed here; each one waits for its stream to end.
        PulseContext::Lock lock(*m_context);
        for (auto& [clip, playing] : m_playing)
            stop(playing);
    }

    bool isAvailable() const override { return m_context->isConnected(); }
    QString unavailableReason() const override { return QStringLiteral("server audio PulseAudio non raggiungibile"); }

    std::shared_ptr<const SoundClip> load(const QString& path, QString* error) override
    {
        SF_INFO info {};
        SndFilePtr file(sf_open(path.toLocal8Bit().constData(), SFM_READ, &info), &sf_close);
        if (!file) {
            if (error)
                *error = QString::fromUtf8(sf_strerror(nullptr));
            return nullptr;
        }
        // Only mono and stereo are accepted, and an empty or unreadable length is refused before
        // it is used to size the buffer.
        if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0) {
            if (error)
                *error = QStringLiteral("formato non adatto a un suono breve");
            return nullptr;
        }
        auto clip = std::make_shared<SoundClip>();
        clip->sampleRate = info.samplerate;
        clip->channels = info.channels;
        // Two bytes per 16-bit sample: 44100 stereo frames need 44100 * 2 * 2 = 176400 bytes.
        clip->samples.resize(qsizetype(info.frames * info.channels * 2));
        const sf_count_t read = sf_readf_short(file.get(), reinterpret_cast<short*>(clip->samples.data()), info.frames);
        if (read <= 0) {
            if (error)
                *error = QStringLiteral("file audio illeggibile");
            return nullptr;
        }
        // The header may promise more frames than the file holds. Shrinking to the frames actually
        // read keeps trailing filler from being played.
        clip->samples.resize(qsizetype(read * info.channels * 2));
        clip->name = path;
        return clip;
    }

    std::optional<QString> play(const std::shared_ptr<const SoundClip>& clip) override
    {
        if (!clip || clip->samples.isEmpty())
            return QStringLiteral("suono vuoto");
        if (!m_context->isConnected())
            return unavailableReason();
        PulseContext::Lock lock(*m_context);
        // Playing a clip that is still sounding restarts it: the old stream is stopped and a new
        // one takes its entry. Different clips have separate entries and can overlap.
        if (auto old = m_playing.find(clip.get()); old != m_playing.end()) {
            stop(old->second);
            m_playing.erase(old);
        }
        pa_sample_spec spec { PA_SAMPLE_S16LE, uint32_t(clip->sampleRate), uint8_t(clip->channels) };
        pa_stream* stream = pa_stream_new(m_context->context(), "quenvale cue", &spec, nullptr);
        if (!stream)
            return QString::fromUtf8(pa_strerror(pa_context_errno(m_context->context())));
        // The record shares ownership of the clip, which keeps it alive while it plays and keeps
        // the raw pointer used as the table's key valid.
        auto* playing = new Playing { stream, clip, false, this };
        pa_stream_set_state_callback(stream, &PulseSoundOutput::onState, playing);
        if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
            const QString reason = QString::fromUtf8(pa_strerror(pa_context_errno(m_context->context())));
            // No end will be reported for a stream that failed to connect, so its record is freed
            // here, before it ever enters the table.
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_unref(stream);
            delete playing;
            return reason;
        }
        m_playing[clip.get()] = playing;
        return std::nullopt;
    }

    std::unique_ptr<SoundPlayback> startPlayback(const std::shared_ptr<const SoundClip>& clip, QString* error) override
    {
        // Collects the reason locally, so start() has somewhere to write even when the caller
        // passed no error pointer. An empty reason after the checks means that playback may be
        // tried.
        QString reason;
        if (!clip || clip->samples.isEmpty())
            reason = QStringLiteral("suono vuoto");
        else if (!m_context->isConnected())
            reason = unavailableReason();
        auto playback = std::make_unique<PulsePlayback>(m_context);
        if (reason.isEmpty() && playback->start(clip, &reason))
            return playback;
        if (error)
            *error = reason;
        return nullptr;
    }

private:
    // Under the loop's lock. The stream ends through its state callback, which frees it.
    static void stop(Playing* playing)
    {
        // The caller removes the table entry or is destroying the table, so the record must no
        // longer lead back to the output.
        playing->owner = nullptr;
        if (pa_stream_get_state(playing->stream) == PA_STREAM_READY)
            pa_stream_disconnect(playing->stream);
        else
            playing->cancelled = true;
        // Replaces onState, which would otherwise write the clip if the stream became ready after
        // being cancelled. The lock is held throughout, so no state change can slip in between.
        pa_stream_set_state_callback(playing->stream, &PulseSoundOutput::onOrphanState, playing);
    }

    static void release(Playing* playing)
    {
        pa_stream_set_state_callback(playing->stream, nullptr, nullptr);
        pa_stream_unref(playing->stream);
        delete playing;
    }

    // A stream that was replaced or stopped: only waits for its end.
    static void onOrphanState(pa_stream* stream, void* userdata)
    {
        auto* playing = static_cast<Playing*>(userdata);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        // The disconnect refused while the stream was being created is possible now; the record is
        // released by the later call that reports the end.
        if (state == PA_STREAM_READY && playing->cancelled)
            pa_stream_disconnect(stream);
        else if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            release(playing);
    }

    // On the loop's thread: the whole clip goes to the server at once, then the stream drains and ends.
    static void onState(pa_stream* stream, void* userdata)
    {
        auto* playing = static_cast<Playing*>(userdata);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY: {
            const QByteArray& samples = playing->clip->samples;
            // With no free callback the library copies the samples, so the write does not depend
            // on how long the clip lives.
            pa_stream_write(stream, samples.constData(), size_t(samples.size()), nullptr, 0, PA_SEEK_RELATIVE);
            // Dropping the reference does not cancel the drain. Its callback needs nothing but the
            // stream, so there is no record pointer to go stale.
            if (pa_operation* op = pa_stream_drain(
                    stream, [](pa_stream* s, int, void*) { pa_stream_disconnect(s); }, nullptr))
                pa_operation_unref(op);
            break;
        }
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            // The table entry still points at this stream: forget it there first.
            if (playing->owner)
                playing->owner->m_playing.erase(playing->clip.get());
            // Comes after the erase, which still needs the clip pointer held by the record.
            release(playing);
            break;
        default:
            break;
        }
    }

    std::shared_ptr<PulseContext> m_context;
    std::map<const SoundClip*, Playing*> m_playing; // touched only under the loop's lock
};

} // namespace

namespace LinuxFacilities {

std::shared_ptr<SoundOutput> makePulseSoundOutput(const QString& server, QString* error)
{
    // Each output opens its own connection, which the playbacks it starts share, so a playback can
    // outlive the output that created it.
    auto context = PulseContext::connect(server, error);
    if (!context)
        return nullptr;
    return std::make_shared<PulseSoundOutput>(std::move(context));
}

} // namespace LinuxFacilities
