/*
 * Turns PulseAudio's asynchronous API into blocking calls with a deadline. connect() starts the
 * event thread and waits for the context to be ready; run() then starts an operation under the
 * loop's lock and sleeps in waitUntil() until noteChange(), on the event thread, reports a change
 * of state. Since that thread needs the loop's lock to make progress, the waiting calls belong on
 * another thread, with no Lock held around them.
 */
#include "platform/linux/PulseContext.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

using namespace std::chrono_literals;

std::shared_ptr<PulseContext> PulseContext::connect(const QString& server, QString* error)
{
    std::shared_ptr<PulseContext> self(new PulseContext());
    self->m_mainloop = pa_threaded_mainloop_new();
    if (!self->m_mainloop) {
        if (error)
            *error = QStringLiteral("PulseAudio: mainloop non creato");
        return nullptr;
    }
    self->m_context = pa_context_new(pa_threaded_mainloop_get_api(self->m_mainloop), "Quenvale");
    // An empty string becomes a null address, which leaves the choice of server to the library.
    // The context is set up before the loop's thread starts, so no lock is needed yet.
    const QByteArray address = server.toUtf8();
    if (!self->m_context
        || pa_context_connect(
               self->m_context, address.isEmpty() ? nullptr : address.constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr)
            < 0
        || pa_threaded_mainloop_start(self->m_mainloop) < 0) {
        if (error)
            *error = QStringLiteral("PulseAudio: connessione rifiutata");
        return nullptr;
    }
    // A failed or terminated context also ends the wait, so a refusal is noticed before the
    // deadline; the state is then checked again to tell it from READY.
    const bool ready = self->waitUntil([&] {
        const auto state = pa_context_get_state(self->m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!ready || pa_context_get_state(self->m_context) != PA_CONTEXT_READY) {
        if (error)
            *error = QStringLiteral("PulseAudio: server audio non raggiungibile");
        return nullptr;
    }
    return self;
}

PulseContext::~PulseContext()
{
    // The thread stops first, so the context can be taken down without the lock; the loop goes
    // last because the context uses its API. Either pointer can be null when connect() gave up
    // halfway.
    if (m_mainloop)
        pa_threaded_mainloop_stop(m_mainloop);
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_mainloop)
        pa_threaded_mainloop_free(m_mainloop);
}

bool PulseContext::isConnected() const
{
    Lock lock(*this);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool PulseContext::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        quint64 seen = 0;
        {
            // The counter is read before the condition is checked. If an operation ends between
            // the check and the wait, m_changes moves from 4 to 5, say, while seen stays 4, and
            // the wait returns at once. The two locks are not held together here, because
            // noteChange takes m_changeLock while the event thread holds the loop's lock.
            std::lock_guard changes(m_changeLock);
            seen = m_changes;
        }
        {
            Lock lock(*this);
            if (condition())
                return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return false;
        // Woken by the operation that ends; the conditions nothing announces are looked at again each millisecond.
        std::unique_lock changes(m_changeLock);
        m_changed.wait_until(changes, std::min(end, now + 1ms), [&] { return m_changes != seen; });
    }
}

void PulseContext::noteChange(pa_operation*, void* self)
{
    auto* context = static_cast<PulseContext*>(self);
    {
        std::lock_guard changes(context->m_changeLock);
        ++context->m_changes;
    }
    context->m_changed.notify_all();
}

bool PulseContext::run(const std::function<pa_operation*(pa_context*)>& start, std::chrono::milliseconds deadline)
{
    pa_operation* operation = nullptr;
    {
        Lock lock(*this);
        if (pa_context_get_state(m_context) != PA_CONTEXT_READY)
            return false;
        // Starting and registering the callback under one lock keeps the operation from ending
        // before noteChange is attached.
        operation = start(m_context);
        if (operation)
            pa_operation_set_state_callback(operation, &PulseContext::noteChange, this);
    }
    if (!operation)
        return false;
    const bool done = waitUntil([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, deadline);
    Lock lock(*this);
    // An operation also leaves RUNNING when it is cancelled, for instance by a lost connection, so
    // the end of the wait alone does not mean an answer came.
    const bool finished = done && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    if (!done)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

bool PulseContext::runForSuccess(const std::function<pa_operation*(pa_context*, SuccessCallback, void*)>& start)
{
    // Stays false if the server's callback does not run.
    bool success = false;
    const bool ok = run([&](pa_context* c) {
        return start(
            c, [](pa_context*, int s, void* userdata) { *static_cast<bool*>(userdata) = s != 0; }, &success);
    });
    return ok && success;
}

std::optional<QString> PulseContext::defaultName(bool sink)
{
    // A lambda passed as a C callback cannot capture, so the choice of sink or source and the
    // result travel together through userdata.
    struct Query {
        bool sink;
        std::optional<QString> name;
    } query { sink, std::nullopt };
    const bool ok = run([&](pa_context* c) {
        return pa_context_get_server_info(
            c,
            [](pa_context*, const pa_server_info* i, void* userdata) {
                auto* q = static_cast<Query*>(userdata);
                const char* name = i ? (q->sink ? i->default_sink_name : i->default_source_name) : nullptr;
                if (name)
                    q->name = QString::fromUtf8(name);
            },
            &query);
    });
    return ok ? query.name : std::nullopt;
}

PulseContext::Lock::Lock(const PulseContext& c)
    : m_loop(c.m_mainloop)
{
    pa_threaded_mainloop_lock(m_loop);
}

PulseContext::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}
