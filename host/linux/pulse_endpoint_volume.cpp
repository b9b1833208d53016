/*
 * Reads and sets the default sink, opening a new PulseSession for each public call, so no
 * connection is kept between calls. Each step hands its operation to finish(), which waits for the
 * server's answer.
 */
#include "pulse_endpoint_volume.h"

#include "pulse_session.h"

#include <pulse/introspect.h>
#include <pulse/volume.h>

#include <cmath>

namespace velmora {

namespace {

const char* const kDefaultSink = "@DEFAULT_SINK@";

struct SinkState {
    pa_cvolume volume{};
    bool muted = false;
};

std::optional<SinkState> readSink(PulseSession& session) {
    std::optional<SinkState> state;
    // The data comes in a call with eol 0, and a further call with a nonzero eol ends the list. An
    // error gives only a negative eol, so state stays empty.
    auto onInfo = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        if (eol == 0 && info)
            *static_cast<std::optional<SinkState>*>(data) =
                SinkState{info->volume, info->mute != 0};
    };
    if (!session.finish(
            pa_context_get_sink_info_by_name(session.context(), kDefaultSink, onInfo, &state)))
        return std::nullopt;
    return state;
}

void setVolume(PulseSession& session, float volume) {
    std::optional<SinkState> sink = readSink(session);
    if (!sink)
        return;
    // Clamped before the cast, so a negative volume gives 0 and a huge one PA_VOLUME_MAX. With 0.5
    // the target is 32768: scaling moves the loudest channel there and the others in proportion,
    // so 40000 and 20000 become 32768 and 16384.
    const double raw = std::round(std::fmax(0.0, volume) * PA_VOLUME_NORM);
    pa_cvolume_scale(&sink->volume, static_cast<pa_volume_t>(std::fmin(raw, PA_VOLUME_MAX)));
    session.finish(pa_context_set_sink_volume_by_name(session.context(), kDefaultSink,
                                                      &sink->volume, nullptr, nullptr));
}

void setMute(PulseSession& session, bool muted) {
    session.finish(pa_context_set_sink_mute_by_name(session.context(), kDefaultSink, muted ? 1 : 0,
                                                    nullptr, nullptr));
}

} // namespace

std::optional<VolumeLevel> PulseEndpointVolume::read() {
    PulseSession session;
    if (!session.ready())
        return std::nullopt;
    const std::optional<SinkState> sink = readSink(session);
    if (!sink)
        return std::nullopt;
    const float volume = static_cast<float>(pa_cvolume_max(&sink->volume)) / PA_VOLUME_NORM;
    return VolumeLevel{volume, sink->muted};
}

void PulseEndpointVolume::unmuteAt(float volume) {
    PulseSession session;
    if (!session.ready())
        return;
    // A step of its own, so the unmute is requested even when the volume cannot be read.
    setMute(session, false);
    setVolume(session, volume);
}

void PulseEndpointVolume::restore(const VolumeLevel& level) {
    PulseSession session;
    if (!session.ready())
        return;
    // The level goes first, so a mute lifted by the next call does not come before the request for
    // the old volume.
    setVolume(session, level.volume);
    setMute(session, level.muted);
}

} // namespace velmora
