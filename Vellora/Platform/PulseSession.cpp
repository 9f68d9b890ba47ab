#include "Platform/PulseSession.h"

#include <pulse/pulseaudio.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

const QString noServer = u"找不到声音服务"_s;

// A server that took a connection and never answered it: every session
// would wait out its whole time-out on the caller's thread, the window's
// included, so none tries again for a while after one did.
constexpr std::chrono::seconds hungServerPause{5};
std::atomic<std::chrono::steady_clock::rep> hungServerSince{0};

bool serverRecentlyHung()
{
    const auto since = hungServerSince.load();
    return since != 0
        && std::chrono::steady_clock::now().time_since_epoch().count() - since
            < std::chrono::duration_cast<std::chrono::steady_clock::duration>(hungServerPause).count();
}

} // namespace

PulseSession::PulseSession(std::chrono::milliseconds timeout)
{
    if (serverRecentlyHung()) {
        m_error = noServer;
        return;
    }
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        m_error = noServer;
        return;
    }
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Vellora");
    if (!m_context) {
        m_error = noServer;
        return;
    }
    pa_context_set_state_callback(
        m_context, [](pa_context *, void *session) { static_cast<PulseSession *>(session)->wake(); }, this);
    // A missing server fails here at once; starting one is the desktop's job.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_error = noServer;
        return;
    }
    // Set before the loop thread exists, which reads it through wake(), and
    // taken back only when no thread was started.
    m_running = true;
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        m_running = false;
        m_error = noServer;
        return;
    }
    PulseLock hold(*this);
    const bool ready = waitUntil([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; }, timeout);
    if (!ready) {
        m_error = noServer;
        // Still connecting when the time ran out: the server is there but hangs.
        if (connectionGood())
            hungServerSince = std::chrono::steady_clock::now().time_since_epoch().count();
    } else {
        hungServerSince = 0;
    }
}

PulseSession::~PulseSession()
{
    stopLoop();
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

void PulseSession::lock()
{
    if (m_running)
        pa_threaded_mainloop_lock(m_loop);
}

void PulseSession::unlock()
{
    if (m_running)
        pa_threaded_mainloop_unlock(m_loop);
}

void PulseSession::wake()
{
    if (m_running)
        pa_threaded_mainloop_signal(m_loop, 0);
}

void PulseSession::stopLoop()
{
    if (!m_running)
        return;
    // Callbacks look at m_running through wake(); clear it only once the loop is gone.
    pa_threaded_mainloop_stop(m_loop);
    m_running = false;
}

void PulseSession::endStream(pa_stream *&stream)
{
    if (!stream)
        return;
    {
        PulseLock hold(*this);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
    }
    stopLoop();
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

bool PulseSession::connectionGood() const
{
    return PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
}

bool PulseSession::waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    if (!m_running)
        return done();
    // A timer on the loop itself wakes the wait, so a server that hangs
    // cannot hold the caller for longer than the time-out.
    struct Alarm {
        PulseSession *session;
        bool rang = false;
    } alarm{this};
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(timeout.count()) * PA_USEC_PER_MSEC);
    pa_time_event *timer = api->time_new(
        api, &when,
        [](pa_mainloop_api *, pa_time_event *, const timeval *, void *data) {
            auto *alarm = static_cast<Alarm *>(data);
            alarm->rang = true;
            alarm->session->wake();
        },
        &alarm);
    while (!done() && !alarm.rang && connectionGood())
        pa_threaded_mainloop_wait(m_loop);
    api->time_free(timer);
    return done();
}

} // namespace vellora
