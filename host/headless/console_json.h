#pragma once

#include "mesh/active_alarm.h"
#include "mesh/peer.h"
#include "mesh/remote_device.h"

#include <nlohmann/json.hpp>

#include <QString>

namespace velmora {

// The shapes that events and the status answer share.
nlohmann::ordered_json peerJson(const Peer& peer, bool online);
// id, name, location, platform.
nlohmann::ordered_json remoteJson(const RemoteDevice& device);
// id, originId, originName, originLocation, drill, mine.
nlohmann::ordered_json alarmJson(const ActiveAlarm& alarm);
// Every acknowledgement as {"device","name"}, by device id.
nlohmann::ordered_json acksJson(const ActiveAlarm& alarm);
// {"event": name} followed by the fields of `fields`.
nlohmann::ordered_json eventJson(const char* name, const nlohmann::ordered_json& fields = {});

inline std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace velmora
