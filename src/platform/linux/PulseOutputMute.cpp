/*
 * Reads and sets the mute switch of a sink chosen by name, and tells which sink is the default.
 * Each request goes through a shared PulseContext and blocks until the server answers or the
 * deadline passes. The names given by defaultOutput() are the ones isMuted() and setMuted() look
 * up.
 */
#include "platform/OutputMute.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/PulseContext.h"

#include <pulse/pulseaudio.h>

namespace {
// The mute switch of the server's sinks.
class PulseOutputMute final : public OutputMute {
public:
    explicit PulseOutputMute(std::shared_ptr<PulseContext> context)
        : m_context(std::move(context))
    {
    }

    bool isAvailable() const override { return m_context->isConnected(); }
    QString unavailableReason() const override { return QStringLiteral("server audio PulseAudio non raggiungibile"); }

    std::optional<QString> defaultOutput() override { return m_context->defaultSinkName(); }

    std::optional<bool> isMuted(const QString& output) override
    {
        const QByteArray name = output.toUtf8();
        std::optional<bool> muted;
        const bool ok = m_context->run([&](pa_context* c) {
            return pa_context_get_sink_info_by_name(
                c, name.constData(),
                [](pa_context*, const pa_sink_info* i, int eol, void* userdata) {
                    // The closing call has a nonzero eol and no sink, and must not overwrite the
                    // answer. For an unknown name no sink arrives at all, so the result stays
                    // empty, which is distinct from a sink that is not muted.
                    if (eol == 0 && i)
                        *static_cast<std::optional<bool>*>(userdata) = i->mute != 0;
                },
                &muted);
        });
        return ok ? muted : std::nullopt;
    }

    bool setMuted(const QString& output, bool muted) override
    {
        // The lambda runs inside runForSuccess, so these bytes outlive the pointer handed to the
        // library.
        const QByteArray name = output.toUtf8();
        return m_context->runForSuccess([&](pa_context* c, PulseContext::SuccessCallback done, void* userdata) {
            return pa_context_set_sink_mute_by_name(c, name.constData(), muted ? 1 : 0, done, userdata);
        });
    }

private:
    std::shared_ptr<PulseContext> m_context;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<OutputMute> makePulseOutputMute(const QString& server, QString* error)
{
    auto context = PulseContext::connect(server, error);
    if (!context)
        return nullptr;
    return std::make_shared<PulseOutputMute>(std::move(context));
}

} // namespace LinuxFacilities
