#include "Platform/SystemVolume.h"

#include <pulse/pulseaudio.h>

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vellora {

namespace {

using Clock = std::chrono::steady_clock;

// A short-lived blocking connection to the sound server: every call waits at
// most a second, so a server that hangs cannot freeze the caller for long.
class PulseConnection {
public:
    PulseConnection()
    {
        m_loop = pa_mainloop_new();
        if (!m_loop)
            return;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Vellora");
        if (!m_context)
            return;
        // Never start a sound server just to turn a volume knob.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        m_ready = runUntil([this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        }) && pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }

    ~PulseConnection()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }

    bool isReady() const { return m_ready; }
    pa_context *context() const { return m_context; }

    // Runs the loop until the operation is done; false on time-out.
    bool wait(pa_operation *operation)
    {
        if (!operation)
            return false;
        const bool done = runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        if (!done)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return done;
    }

private:
    template <typename Predicate>
    bool runUntil(Predicate done)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            if (pa_mainloop_prepare(m_loop, int(left.count())) < 0 || pa_mainloop_poll(m_loop) < 0
                || pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_ready = false;
};

class PulseSink : public VolumeDevice {
public:
    PulseSink(std::unique_ptr<PulseConnection> connection, QByteArray name)
        : m_connection(std::move(connection)), m_name(std::move(name))
    {
    }

    std::optional<float> volume() override
    {
        struct Reply {
            bool found = false;
            pa_cvolume volume{};
        } reply;
        auto onInfo = [](pa_context *, const pa_sink_info *info, int eol, void *data) {
            if (eol == 0 && info) {
                auto *r = static_cast<Reply *>(data);
                r->found = true;
                r->volume = info->volume;
            }
        };
        if (!m_connection->wait(pa_context_get_sink_info_by_name(m_connection->context(), m_name.constData(), onInfo, &reply))
            || !reply.found || !pa_cvolume_valid(&reply.volume))
            return std::nullopt;
        m_volume = reply.volume;
        return float(double(pa_cvolume_max(&m_volume)) / PA_VOLUME_NORM);
    }

    bool setVolume(float volume) override
    {
        if (!pa_cvolume_valid(&m_volume) && !this->volume())
            return false;
        // Scaling keeps the balance between the channels.
        pa_cvolume target = m_volume;
        pa_cvolume_scale(&target, pa_volume_t(std::lround(double(volume) * PA_VOLUME_NORM)));
        Outcome outcome;
        if (!m_connection->wait(pa_context_set_sink_volume_by_name(m_connection->context(), m_name.constData(), &target,
                                                                   &Outcome::record, &outcome)))
            return false;
        return outcome.success;
    }

    bool hasMute() override { return true; }

    void setMuted(bool muted) override
    {
        Outcome outcome;
        m_connection->wait(pa_context_set_sink_mute_by_name(m_connection->context(), m_name.constData(), muted ? 1 : 0,
                                                            &Outcome::record, &outcome));
    }

private:
    struct Outcome {
        bool success = false;
        static void record(pa_context *, int success, void *data) { static_cast<Outcome *>(data)->success = success != 0; }
    };

    std::unique_ptr<PulseConnection> m_connection;
    QByteArray m_name;
    pa_cvolume m_volume{};
};

} // namespace

std::unique_ptr<VolumeDevice> SystemVolume::defaultOutput()
{
    auto connection = std::make_unique<PulseConnection>();
    if (!connection->isReady())
        return nullptr;
    QByteArray name;
    auto onServer = [](pa_context *, const pa_server_info *info, void *data) {
        if (info && info->default_sink_name)
            *static_cast<QByteArray *>(data) = QByteArray(info->default_sink_name);
    };
    if (!connection->wait(pa_context_get_server_info(connection->context(), onServer, &name)) || name.isEmpty())
        return nullptr;
    return std::make_unique<PulseSink>(std::move(connection), std::move(name));
}

void SystemVolume::postMediaKey(qint32 key)
{
    if (key == soundUpKey)
        adjust(1.0f / 16);
    else if (key == soundDownKey)
        adjust(-1.0f / 16);
}

std::optional<float> SystemVolume::adjust(float change)
{
    const std::unique_ptr<VolumeDevice> device = defaultOutput();
    if (!device)
        return std::nullopt;
    return adjust(change, *device);
}

std::optional<float> SystemVolume::adjust(float change, VolumeDevice &device)
{
    const std::optional<float> current = device.volume();
    if (!current)
        return std::nullopt;
    const float next = stepped(*current, change);
    if (!device.setVolume(next))
        return std::nullopt;
    if (change > 0 && device.hasMute())
        device.setMuted(false);
    return next;
}

float SystemVolume::stepped(float current, float change)
{
    return std::clamp(std::round((current + change) * 16.0f) / 16.0f, 0.0f, 1.0f);
}

} // namespace vellora
