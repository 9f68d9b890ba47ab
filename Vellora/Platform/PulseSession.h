#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace vellora {

// One connection to the sound server with a loop thread of its own. Each
// stream we play or record gets a session of its own, so a stream that fails
// or a server that goes away takes nothing else with it, and the next start
// simply connects again (to a server that may have come back). libpulse is
// only ever called with the lock held or after stopLoop(); callbacks run on
// the loop thread with the lock held.
class PulseSession {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{1000};

    // Connects, waiting at most the time-out. Never starts a sound server.
    explicit PulseSession(std::chrono::milliseconds timeout = defaultTimeout);
    ~PulseSession();
    PulseSession(const PulseSession &) = delete;
    PulseSession &operator=(const PulseSession &) = delete;

    // None once connected; otherwise why not, as a short text for the user.
    const std::optional<QString> &error() const { return m_error; }
    pa_context *context() const { return m_context; }

    void lock();
    void unlock();
    // With the lock held: waits until done() holds, the connection breaks or
    // the time-out passes; gives done().
    bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = defaultTimeout);
    // With the lock held, from a callback: lets waitUntil look again.
    void wake();
    // Without the lock: ends the loop thread, so that once this returns no
    // callback runs or will run. The destructor does it too.
    void stopLoop();
    // Without the lock: ends a stream made on this session and the loop with
    // it; none of the stream's callbacks runs once this returns.
    void endStream(pa_stream *&stream);

private:
    bool connectionGood() const;

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_running = false;
    std::optional<QString> m_error;
};

// Holds a session's lock for one scope.
class PulseLock {
public:
    explicit PulseLock(PulseSession &session) : m_session(session) { m_session.lock(); }
    ~PulseLock() { m_session.unlock(); }
    PulseLock(const PulseLock &) = delete;
    PulseLock &operator=(const PulseLock &) = delete;

private:
    PulseSession &m_session;
};

} // namespace vellora
