/*
 * Builds the JSON objects that the console prints for peers, remote devices, alarms and
 * acknowledgements. The ordered JSON type keeps keys as they are inserted, so the order of the
 * entries below is the order on the output line. MeshEvents wraps these objects with eventJson()
 * to make its events.
 */
#include "console_json.h"

#include <algorithm>

namespace velmora {

using nlohmann::ordered_json;

ordered_json peerJson(const Peer& peer, bool online) {
    return {{"id", utf8(peer.id)},
            {"name", utf8(peer.name)},
            {"location", utf8(peer.location)},
            {"online", online}};
}

ordered_json remoteJson(const RemoteDevice& device) {
    return {{"id", utf8(device.id)},
            {"name", utf8(device.name)},
            {"location", utf8(device.location)},
            {"platform", utf8(device.platform)}};
}

ordered_json alarmJson(const ActiveAlarm& alarm) {
    return {{"id", utf8(alarm.id)},
            {"originId", utf8(alarm.originId)},
            {"originName", utf8(alarm.originName)},
            {"originLocation", utf8(alarm.originLocation)},
            {"drill", alarm.drill},
            {"mine", alarm.mine}};
}

ordered_json acksJson(const ActiveAlarm& alarm) {
    QList<QString> devices(alarm.ackedBy.begin(), alarm.ackedBy.end());
    std::sort(devices.begin(), devices.end());
    // Made as an array up front, so an alarm without acknowledgements gives [] and not null.
    ordered_json acks = ordered_json::array();
    for (const auto& device : devices)
        acks.push_back(
            ordered_json{{"device", utf8(device)}, {"name", utf8(alarm.ackNames.value(device))}});
    return acks;
}

ordered_json eventJson(const char* name, const ordered_json& fields) {
    ordered_json event{{"event", name}};
    // The default fields value is null, and update() throws on anything but an object, so such a
    // call gives just the event name.
    if (fields.is_object())
        event.update(fields);
    return event;
}

} // namespace velmora
