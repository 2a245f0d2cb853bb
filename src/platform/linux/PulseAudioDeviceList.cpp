/*
 * Lists the PulseAudio sources, leaving out output monitors, and reads or changes the default one.
 * Queries go through a shared PulseContext, which starts the operation under the loop's lock and
 * blocks the caller until the server has answered or the deadline has passed. Answers arrive in
 * callbacks on the loop's thread, which write into the calling method's local variables.
 */
#include "platform/AudioDeviceList.h"

#include "platform/linux/LinuxFacilities.h"
#include "platform/linux/PulseContext.h"

#include <pulse/pulseaudio.h>

namespace {
// Inputs are the server's sources that are not monitors of an output.
class PulseAudioDeviceList final : public AudioDeviceList {
public:
    explicit PulseAudioDeviceList(std::shared_ptr<PulseContext> context)
        : m_context(std::move(context))
    {
    }

    bool isAvailable() const override { return m_context->isConnected(); }
    QString unavailableReason() const override { return QStringLiteral("server audio PulseAudio non raggiungibile"); }

    QList<Device> inputDevices() override
    {
        QList<Device> devices;
        const bool ok = m_context->run([&](pa_context* c) {
            return pa_context_get_source_info_list(
                c,
                [](pa_context*, const pa_source_info* i, int eol, void* userdata) {
                    // Called with eol 0 for each source, then with a nonzero eol and no source to
                    // close the list. A microphone has monitor_of_sink equal to PA_INVALID_INDEX,
                    // while the monitor of sink 3 carries 3 and is skipped.
                    if (eol != 0 || !i || i->monitor_of_sink != PA_INVALID_INDEX)
                        return;
                    static_cast<QList<Device>*>(userdata)->append({ i->index, QString::fromUtf8(i->name),
                        QString::fromUtf8(i->description ? i->description : i->name) });
                },
                &devices);
        });
        // A list cut short by the deadline is dropped rather than returned in part.
        return ok ? devices : QList<Device> {};
    }

    std::optional<QString> defaultInputUid() override { return m_context->defaultSourceName(); }

    bool setDefaultInput(const QString& uid) override
    {
        const QByteArray name = uid.toUtf8();
        return m_context->runForSuccess([&](pa_context* c, PulseContext::SuccessCallback done, void* userdata) {
            return pa_context_set_default_source(c, name.constData(), done, userdata);
        });
    }

private:
    std::shared_ptr<PulseContext> m_context;
};
} // namespace

namespace LinuxFacilities {

std::shared_ptr<AudioDeviceList> makePulseAudioDeviceList(const QString& server, QString* error)
{
    auto context = PulseContext::connect(server, error);
    if (!context)
        return nullptr;
    return std::make_shared<PulseAudioDeviceList>(std::move(context));
}

} // namespace LinuxFacilities
