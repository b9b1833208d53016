/*
 * Checks which requests the relay accepts, which status it gives the others, and that refused ones
 * leave no trace. Most bad requests start as a correctly sealed wrapper in which one thing is then
 * spoilt, so the expected status can be traced to that one change. The status tells the kinds
 * apart: 400 for a malformed request, 403 for one whose signature, time, key or facility does not
 * hold, and 404, 405 and 413 for path, method and size.
 */
#include "relay_fixture.h"

#include <QNetworkReply>

namespace velmora::test {
namespace {

using Json = nlohmann::json;

// Names dev-b, while the refusal test registers dev-a beforehand, so a wrongly accepted copy would
// show up as a second device.
const Json kRegistration{
    {"dev", "dev-b"}, {"plat", "desktop"}, {"name", "Bo"}, {"loc", "Desk"}, {"lang", "en"}};

// A wrapper with one member replaced, removed (null) or added.
QByteArray withMember(const QByteArray& wrapper, const char* key, const Json& value) {
    // The wrapper is not signed again. A new g, ts or b therefore no longer matches m, while a new
    // k or an extra member leaves the MAC intact.
    auto json = Json::parse(wrapper.toStdString());
    if (value.is_null())
        json.erase(key);
    else
        json[key] = value;
    return QByteArray::fromStdString(json.dump());
}

QByteArray base64Of(const std::string& text) {
    return QByteArray::fromStdString(text).toBase64();
}

TEST_F(RelayServerTest, RegistrationIsListedToTheFacilitysWatchers) {
    const auto facility = RelayFacility::random();
    const auto registered = registerDevice(facility, "dev-a");
    ASSERT_EQ(registered.status, 200);
    // The reply to a registration carries the active alarms and nothing else, hence the comparison
    // of the whole body.
    EXPECT_EQ(registered.body, Json::parse(R"({"active":[]})"));

    const auto state = stateOf(facility);
    ASSERT_EQ(state["devices"].size(), 1u);
    const auto& device = state["devices"][0];
    EXPECT_EQ(device["dev"], "dev-a");
    EXPECT_EQ(device["name"], "Ana");
    EXPECT_EQ(device["loc"], "Room 12");
    EXPECT_EQ(device["plat"], "desktop");
    EXPECT_EQ(device["live"], true);
    EXPECT_EQ(device["push"], false);
    // This is kStartMs written as UTC text; the clock has not moved since the registration.
    EXPECT_EQ(device["seen"], "2026-12-18T13:20:00.000Z");
    EXPECT_EQ(state["active"], Json::array());
    EXPECT_EQ(state["cleared"], Json::object());
}

TEST_F(RelayServerTest, ATokenMarksADeviceReachableByPush) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(client
                  ->post(QStringLiteral("/v1/register"), facility,
                         {{"dev", "phone"},
                          {"plat", "ios"},
                          {"tok", "abc"},
                          {"name", "P"},
                          {"loc", "L"},
                          {"lang", "es"},
                          {"off", true},
                          {"sched", {{"on", 480}, {"off", 1020}, {"days", {1, 2}}, {"tz", "X"}}}})
                  .status,
              200);
    // The "tok" member makes the difference: registerDevice sends none, and the test above expects
    // false for it.
    EXPECT_EQ(stateOf(facility)["devices"][0]["push"], true);
}

TEST_F(RelayServerTest, RefusesWhatFailsItsChecksAndStoresNothing) {
    const auto facility = RelayFacility::random();
    ASSERT_EQ(registerDevice(facility, "dev-a").status, 200);
    // Taken after dev-a is registered and compared again at the end. The clock stands still in
    // between, so "seen" and "live" cannot differ by themselves.
    const auto before = stateOf(facility);
    const auto stranger = RelayFacility::random();

    const auto good = client->seal(facility, kRegistration, true);
    auto badMac = Json::parse(good.toStdString());
    auto mac = badMac["m"].get<std::string>();
    // Swaps one hex digit for another, so m keeps its length and alphabet and fails only as a
    // signature.
    mac[10] = mac[10] == '0' ? '1' : '0';
    badMac["m"] = mac;
    // 0xC3 opens a two-byte UTF-8 sequence, and 0x28 is not a valid second byte.
    const auto badUtf8 = QByteArray("{\"g\":\"") + facility.group.toLatin1() + "\xC3\x28\"}";
    const auto emptyBody = client->seal(facility, Json::object(), true);

    struct Case {
        const char* name;
        const char* path;
        QByteArray wrapper;
        int status;
    };
    // The known facility has its key stored by now, so these cases meet a relay that could verify
    // them. Six minutes is 360,000 ms, outside the window that the last test probes from within at
    // 299,000 ms. The padding in the last case is as long as the limit by itself, so the wrapper
    // around it is certain to exceed it.
    const Case cases[] = {
        {"a wrong MAC", "/v1/register", QByteArray::fromStdString(badMac.dump()), 403},
        {"a time 6 minutes old", "/v1/register",
         client->seal(facility, kRegistration, true, nowMs - 6 * 60 * 1000), 403},
        {"a time 6 minutes ahead", "/v1/register",
         client->seal(facility, kRegistration, true, nowMs + 6 * 60 * 1000), 403},
        {"a registration replayed under another key", "/v1/register",
         withMember(good, "k", stranger.key.toBase64().toStdString()), 403},
        {"another key whose group it names, signed by it", "/v1/register",
         withMember(client->seal(stranger, kRegistration, true), "g", facility.group.toStdString()),
         403},
        {"a registration without its key", "/v1/register", client->seal(facility, kRegistration),
         400},
        {"a key that is not 32 bytes", "/v1/register", withMember(good, "k", "AAAA"), 400},
        {"an unknown facility", "/v1/state", client->seal(stranger, Json::object()), 403},
        {"an event of an unknown facility", "/v1/event",
         client->seal(stranger, {{"t", "alarm"}, {"a", "x-1"}, {"dev", "d"}, {"pkt", "AAAA"}}),
         403},
        {"invalid JSON", "/v1/register", "{\"g\":", 400},
        {"a JSON array", "/v1/register", "[1,2]", 400},
        {"invalid UTF-8", "/v1/register", badUtf8, 400},
        {"ts as a text", "/v1/register", withMember(good, "ts", std::to_string(nowMs)), 400},
        {"ts as a real", "/v1/register", withMember(good, "ts", double(nowMs) + 0.5), 400},
        {"g in upper case", "/v1/register",
         withMember(good, "g", facility.group.toUpper().toStdString()), 400},
        {"no m", "/v1/register", withMember(good, "m", nullptr), 400},
        {"b not base64", "/v1/register", withMember(good, "b", "!!!!"), 400},
        {"b not an object", "/v1/register", withMember(good, "b", base64Of("[]").toStdString()),
         400},
        {"a body without dev", "/v1/register", emptyBody, 400},
        {"dev as a number", "/v1/register",
         client->seal(facility, {{"dev", 7}, {"name", "x"}}, true), 400},
        {"an event of no known type", "/v1/event",
         client->seal(facility, {{"t", "hello"}, {"a", "x-1"}, {"dev", "d"}, {"pkt", "AAAA"}}),
         400},
        {"an event whose packet is not base64", "/v1/event",
         client->seal(facility, {{"t", "alarm"}, {"a", "x-1"}, {"dev", "d"}, {"pkt", "%%"}}), 400},
        {"a watch without v", "/v1/watch", client->seal(facility, {{"dev", "dev-a"}}), 400},
        {"a watch with v as a text", "/v1/watch",
         client->seal(facility, {{"dev", "dev-a"}, {"v", "3"}}), 400},
        {"an unknown path", "/v1/other", good, 404},
        {"a body over the limit", "/v1/register",
         withMember(good, "pad", std::string(limits.maxRequestBytes, 'x')), 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client->post(QString::fromLatin1(c.path), c.wrapper).status, c.status);
    }
    // Compares the version too, so even a change that was undone again would be noticed if it
    // moved v.
    EXPECT_EQ(stateOf(facility), before);
    // The stranger signed several of the cases; it must still be unknown, so none of them created
    // its facility.
    EXPECT_EQ(client->post(QStringLiteral("/v1/state"), stranger, Json::object()).status, 403);
}

TEST_F(RelayServerTest, ServesOnlyPost) {
    const auto facility = RelayFacility::random();
    // Nothing is sealed here: the method alone must settle the answer.
    auto reply = client->start(QStringLiteral("/v1/state"), {}, "GET");
    EXPECT_EQ(RelayTestClient::finish(*reply).status, 405);
}

TEST_F(RelayServerTest, CutsARequestFarOverTheLimitAndGoesOnServing) {
    const auto facility = RelayFacility::random();
    const QByteArray huge(4 * 1024 * 1024, 'x');
    auto reply = client->start(QStringLiteral("/v1/register"), huge);
    const auto answer = RelayTestClient::finish(*reply);
    // The relay may answer 413 or drop the connection during the upload, and the client then sees
    // a network error with status 0. A reply that merely hangs has status 0 but no error yet, so
    // it fails this check.
    EXPECT_TRUE(answer.status == 413 || reply->error() != QNetworkReply::NoError);
    EXPECT_NE(answer.status, 200);
    // Shows that the server outlived the oversized upload and still takes new work.
    EXPECT_EQ(registerDevice(facility, "dev-a").status, 200);
}

TEST_F(RelayServerTest, AWellSignedRequestInsideTheWindowPasses) {
    const auto facility = RelayFacility::random();
    struct Case {
        const char* name;
        qint64 offsetMs;
    };
    const Case cases[] = {{"4 min 59 s old", -299'000}, {"4 min 59 s ahead", 299'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the wrapper's ts is shifted. The server's clock stays at nowMs, so the offset is
        // exactly the age that the relay sees.
        const auto wrapper = client->seal(facility, kRegistration, true, nowMs + c.offsetMs);
        EXPECT_EQ(client->post(QStringLiteral("/v1/register"), wrapper).status, 200);
    }
}

} // namespace
} // namespace velmora::test
