/*
 * Records from a PulseAudio source and hands the sound to a handler as interleaved float samples.
 * Opening looks up the source, connects a paused stream in that source's rate and waits until the
 * server has it ready; starting and stopping then only uncork and cork it. Samples arrive in a
 * read callback that runs under the loop's lock, which also guards the handler. A second lock and
 * a condition variable let stop() wait for the last fragment without holding up that callback.
 */
#include "platform/AudioCapture.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/PulseContext.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {
using namespace std::chrono_literals;

// Short fragments, so the words spoken just before the stop are already delivered when it comes.
constexpr int kFragmentMs = 20;
// A fragment that arrives this long after the stop was recorded after it began: it holds the last sound.
// One arriving sooner was already on its way (the local server hands a fragment over in well under this).
constexpr auto kInTransit = 3ms;

// Holds copies, because PulseAudio's source info is valid only while its callback runs. found
// stays false when the server knows no such source.
struct SourceSpec {
    bool found = false;
    pa_sample_spec spec {};
    QString name;
};

// A record stream opened corked: start() only uncorks it.
class PulseStream final : public AudioStream {
public:
    // Takes over the caller's reference to the stream, which the destructor gives back. The format
    // has to be the one the stream was connected with, as onRead() computes frames from it.
    PulseStream(std::shared_ptr<PulseContext> context, pa_stream* stream, AudioFormat format, QString source)
        : m_context(std::move(context))
        , m_stream(stream)
        , m_format(format)
        , m_source(std::move(source))
    {
        PulseContext::Lock lock(*m_context);
        pa_stream_set_read_callback(m_stream, &PulseStream::onRead, this);
    }

    ~PulseStream() override
    {
        PulseContext::Lock lock(*m_context);
        // The callback is removed under the loop's lock, so onRead() can't be running now, nor
        // start later with a destroyed object.
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }

    AudioFormat format() const override { return m_format; }
    QString sourceName() const override { return m_source; }

    bool start(BufferHandler handler, QString* error) override
    {
        {
            PulseContext::Lock lock(*m_context);
            // Set before the stream is uncorked, so that the first fragment already finds its
            // handler.
            m_handler = std::move(handler);
        }
        const bool ok = m_context->run([this](pa_context*) { return pa_stream_cork(m_stream, 0, nullptr, nullptr); });
        if (!ok && error)
            *error = QStringLiteral("PulseAudio: avvio della cattura non riuscito");
        return ok;
    }

    void stop() override
    {
        // Let the fragment being recorded at the stop arrive, then cut: the release waits for at most one
        // fragment (two when the server is late), not for a fixed time.
        const auto asked = std::chrono::steady_clock::now();
        {
            std::unique_lock lock(m_arrivalLock);
            // The limit is 2 × 20 = 40 ms. A fragment arriving 2 ms after the stop does not end
            // the wait, one at 15 ms does, and with a silent server the wait runs out at 40 ms.
            // The loop's lock is not held here, since onRead() needs it to deliver.
            m_arrival.wait_until(lock, asked + std::chrono::milliseconds(2 * kFragmentMs),
                [&] { return m_lastArrival > asked + kInTransit; });
        }
        {
            PulseContext::Lock lock(*m_context);
            // The read callback holds the same lock, so after this block the handler is not called
            // again, even if fragments still come in before the cork takes effect.
            m_handler = nullptr;
        }
        m_context->run([this](pa_context*) { return pa_stream_cork(m_stream, 1, nullptr, nullptr); }, 500ms);
    }

private:
    static void onRead(pa_stream* stream, size_t, void* userdata)
    {
        auto* self = static_cast<PulseStream*>(userdata);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &data, &bytes) < 0)
                return;
            // Zero bytes means the buffer is empty, and then there is nothing to drop, so the loop
            // ends before pa_stream_drop.
            if (bytes == 0)
                break;
            const size_t frameBytes = sizeof(float) * size_t(self->m_format.channels);
            if (self->m_handler && frameBytes > 0) {
                if (data) {
                    self->m_handler(static_cast<const float*>(data), qsizetype(bytes / frameBytes), self->m_format);
                } else { // a hole: silence of that length
                    // The vector counts samples, the handler frames: a stereo hole of 7680 bytes
                    // is 1920 floats but 960 frames. Passing it on keeps the recording's timing
                    // intact.
                    std::vector<float> silence(bytes / sizeof(float), 0.0f);
                    self->m_handler(silence.data(), qsizetype(bytes / frameBytes), self->m_format);
                }
            }
            // Dropped even without a handler: otherwise peek would return the same fragment again
            // and the loop would not end.
            pa_stream_drop(stream);
        }
        {
            std::lock_guard lock(self->m_arrivalLock);
            // Stamped after the handler has run, so when stop() sees a fresh arrival its samples
            // are already delivered.
            self->m_lastArrival = std::chrono::steady_clock::now();
        }
        self->m_arrival.notify_all();
    }

    // Shared with PulseAudioCapture, so the connection outlives the capture object for as long as
    // a stream is in use.
    std::shared_ptr<PulseContext> m_context;
    pa_stream* m_stream;
    AudioFormat m_format;
    QString m_source;
    BufferHandler m_handler; // under the loop's lock (the read callback runs holding it)
    // onRead() takes this lock while holding the loop's. stop() therefore lets go of it before
    // taking the loop's lock; holding both in the opposite order could deadlock.
    std::mutex m_arrivalLock;
    std::condition_variable m_arrival;
    std::chrono::steady_clock::time_point m_lastArrival; // under m_arrivalLock
};

class PulseAudioCapture final : public AudioCapture {
public:
    explicit PulseAudioCapture(std::shared_ptr<PulseContext> context)
        : m_context(std::move(context))
    {
    }

    bool isAvailable() const override { return m_context->isConnected(); }
    QString unavailableReason() const override { return QStringLiteral("server audio PulseAudio non raggiungibile"); }

    std::unique_ptr<AudioStream> openStream(const QString& source, QString* error) override
    {
        auto fail = [error](const QString& why) -> std::unique_ptr<AudioStream> {
            if (error)
                *error = why;
            return nullptr;
        };
        SourceSpec info;
        // An empty source becomes the name PulseAudio itself resolves to the current default.
        const QByteArray name = source.isEmpty() ? QByteArray("@DEFAULT_SOURCE@") : source.toUtf8();
        const bool read = m_context->run([&](pa_context* c) {
            return pa_context_get_source_info_by_name(
                c, name.constData(),
                [](pa_context*, const pa_source_info* i, int eol, void* userdata) {
                    auto* out = static_cast<SourceSpec*>(userdata);
                    // eol is nonzero on the closing call and on an error, when there is no source
                    // to copy.
                    if (eol == 0 && i) {
                        out->found = true;
                        out->spec = i->sample_spec;
                        out->name = QString::fromUtf8(i->name);
                    }
                },
                &info);
        });
        if (!read || !info.found)
            return fail(QStringLiteral("PulseAudio: nessun ingresso audio"));
        // The source's rate is kept, but samples are asked for as native floats, with the server
        // converting. Channels are held between 1 and 2, so a source with six is recorded as
        // stereo.
        pa_sample_spec spec { PA_SAMPLE_FLOAT32NE, info.spec.rate, uint8_t(std::clamp<int>(info.spec.channels, 1, 2)) };
        if (spec.rate == 0)
            return fail(QStringLiteral("PulseAudio: formato dell'ingresso non utilizzabile"));
        pa_stream* stream = nullptr;
        {
            PulseContext::Lock lock(*m_context);
            stream = pa_stream_new(m_context->context(), "Dettatura", &spec, nullptr);
            if (!stream)
                return fail(QStringLiteral("PulseAudio: flusso non creato"));
            pa_buffer_attr attr {};
            attr.maxlength = uint32_t(-1);
            // At 48000 Hz stereo, 20 ms is 960 frames of 8 bytes, so 7680 bytes. The fields left
            // at zero concern playback only.
            attr.fragsize = uint32_t(pa_usec_to_bytes(kFragmentMs * PA_USEC_PER_MSEC, &spec));
            // The name the lookup returned is used, so the stream opens the source whose format
            // was just read even if the default changes meanwhile.
            const QByteArray device = info.name.toUtf8();
            if (pa_stream_connect_record(stream, device.constData(), &attr,
                    pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY))
                < 0) {
                pa_stream_unref(stream);
                return fail(QStringLiteral("PulseAudio: registrazione rifiutata"));
            }
        }
        const bool ready = m_context->waitUntil([&] {
            const auto state = pa_stream_get_state(stream);
            // A failed or ended stream stops the wait too, instead of using up the time limit.
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        bool ok = false;
        {
            PulseContext::Lock lock(*m_context);
            // The state is read again under the lock because it may have changed since the wait
            // ended. No PulseStream owns the stream yet, so on failure it has to be released here.
            ok = ready && pa_stream_get_state(stream) == PA_STREAM_READY;
            if (!ok) {
                pa_stream_disconnect(stream);
                pa_stream_unref(stream);
            }
        }
        if (!ok)
            return fail(QStringLiteral("PulseAudio: il flusso non è partito in tempo"));
        return std::make_unique<PulseStream>(
            m_context, stream, AudioFormat { int(spec.rate), int(spec.channels) }, info.name);
    }

    std::optional<QString> defaultSourceName() override { return m_context->defaultSourceName(); }

private:
    std::shared_ptr<PulseContext> m_context;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<AudioCapture> makePulseAudioCapture(const QString& server, QString* error)
{
    auto context = PulseContext::connect(server, error);
    if (!context)
        return nullptr;
    return std::make_shared<PulseAudioCapture>(std::move(context));
}

} // namespace LinuxFacilities
