#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velmora::relay {

// The body of each request, read strictly: each path takes exactly the members that devices
// send on it and no other, so a body signed for one path fails on every other (the MAC does not
// cover the path). Nothing when a member is missing, unknown or of the wrong kind.

struct RegistrationBody {
    QString dev;
    QString platform;
    QString token; // empty without push
    QString name;
    QString location;
};
[[nodiscard]] std::optional<RegistrationBody> registrationOf(const nlohmann::ordered_json& body);

// The device that leaves.
[[nodiscard]] std::optional<QString> unregistrationOf(const nlohmann::ordered_json& body);

[[nodiscard]] bool isStateBody(const nlohmann::ordered_json& body);

struct EventBody {
    QString type; // not checked against the known types here
    QString alarm;
    QString dev;
    QString pkt;
};
[[nodiscard]] std::optional<EventBody> eventOf(const nlohmann::ordered_json& body);

struct WatchBody {
    QString dev;
    nlohmann::ordered_json version; // an integer, compared as sent
};
[[nodiscard]] std::optional<WatchBody> watchOf(const nlohmann::ordered_json& body);

} // namespace velmora::relay
