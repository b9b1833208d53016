/*
 * Drives MeshEvents through series of MeshView snapshots and compares the JSON events it returns
 * with exact text. One MeshEvents object lives through a whole scenario, so a step is judged
 * against the views before it and only news may be reported. The comparison also fixes the order
 * of events within a step and of members within an event. Small builders make the peers, alarms
 * and remote devices that the table puts into its steps.
 */
#include "mesh_events.h"

#include <gtest/gtest.h>

#include <QHash>

#include <string>
#include <vector>

using namespace velmora;

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The online flag is not part of Peer but sits beside it in PeerState, so the same peer can be
// listed as on or off.
MeshView::PeerState peer(const char* id, const char* name, const char* location, bool online) {
    Peer p;
    p.id = q(id);
    p.name = q(name);
    p.location = q(location);
    return {p, online};
}

ActiveAlarm alarm(const char* id, bool mine = false,
                  std::vector<std::pair<const char*, const char*>> acks = {}) {
    ActiveAlarm a;
    a.id = q(id);
    // The origin is the part of the id before the first dash: a-1 gives a, and me-5 gives me. Name
    // and location are fixed, so alarm b-2 also reads Ana in Room 1.
    a.originId = q(id).section(u'-', 0, 0);
    a.originName = q("Ana");
    a.originLocation = q("Room 1");
    a.mine = mine;
    // Both containers are filled together: ackedBy gets the device id, and ackNames the name under
    // that id. The order of the pairs does not matter to the result: the table passes c before b
    // and expects the ack of b first, so the events follow the device ids.
    for (const auto& [device, name] : acks) {
        a.ackedBy.insert(q(device));
        a.ackNames.insert(q(device), q(name));
    }
    return a;
}

// One snapshot together with the events it must cause. The table fills it by position, so a new
// field in the middle would shift the values of the existing rows.
struct Step {
    QList<MeshView::PeerState> peers;
    QList<ActiveAlarm> alarms; // newest first, as the mesh lists them
    // The state before the first view counts as off: a first step with false expects no event,
    // while a first step with true expects the warning to be switched on.
    bool clockWarning = false;
    // Maps an alarm id to the name of whoever cleared it. It matters once the alarm has left the
    // list; an id that is not in here stands for an alarm that ended without a known clearer, and
    // its event carries an empty name.
    QHash<QString, QString> clearedBy;
    std::vector<std::string> expected; // compact JSON lines
    // Placed last and given a default, so steps without remote devices can leave it out.
    QList<RemoteDevice> remotes = {};
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

class MeshEventsScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(MeshEventsScenario, ReportsWhatChangedSinceTheLastView) {
    // Created once for the scenario, because it carries the memory of earlier views. A new object
    // per step would report unchanged peers and alarms again.
    MeshEvents events;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        MeshView view;
        view.peers = step.peers;
        view.alarms = step.alarms;
        view.remotes = step.remotes;
        view.clockWarning = step.clockWarning;
        const auto clearedBy = step.clearedBy;
        // The callback holds its own copy of the map, so it stays valid without the step.
        // MeshEvents has to ask through it, since an alarm that has ended is no longer in the view
        // and cannot say who cleared it.
        view.clearedBy = [clearedBy](const QString& id) -> std::optional<QString> {
            // Asking value alone would give an empty string for an unknown id, and the difference
            // between no clearer and a clearer without a name would be lost.
            if (!clearedBy.contains(id))
                return std::nullopt;
            return clearedBy.value(id);
        };
        std::vector<std::string> got;
        // Alarms go in newest first but are reported oldest first: the list b-2, a-1 must give a-1
        // and then b-2. Peers keep the order in which the view lists them, so b before a stays
        // that way.
        for (const auto& event : events.next(view))
            got.push_back(event.dump());
        // The whole list is compared, so an extra, missing or misplaced event fails the step.
        // Later steps still run after a failure, and the index, counted from 0, tells which one
        // went wrong.
        EXPECT_EQ(got, step.expected) << "step " << index;
        ++index;
    }
}

// The live flag does not appear in the expected JSON. One step turns it off for a known device and
// expects silence.
RemoteDevice remote(const char* id, const char* name, const char* location, const char* platform,
                    bool live = true) {
    RemoteDevice d;
    d.id = q(id);
    d.name = q(name);
    d.location = q(location);
    d.platform = q(platform);
    d.live = live;
    return d;
}

// Used both for the first sight of device p and for its return after it was gone, so the two
// reports must be identical.
const char* kRemoteP =
    R"({"event":"remote","id":"p","name":"Pia","location":"Bus 3","platform":"ios"})";

// Serves the same purpose for peer a, which comes back under its first name and room after having
// been renamed and moved.
const char* kPeerA = R"({"event":"peer","id":"a","name":"Ana","location":"Room 1","online":true})";

// The braces of a Step hold peers, alarms, clock warning, clearers, expected lines and remotes. A
// peer or remote device that leaves the view gives no event, yet must be forgotten, so that its
// return is reported in full. An alarm that leaves gives one cleared event, and the next empty
// view stays silent. If a-1 then comes back, it is new again and the ack of b is repeated. The
// last scenario fixes the order in one step: peer a, the end of x-0, alarm a-1, its ack, the clock
// warning.
INSTANTIATE_TEST_SUITE_P(
    Table, MeshEventsScenario,
    ::testing::Values(
        Scenario{
            "PeerHeardRenamedMovedOfflineForgotten",
            {
                Step{{}, {}, false, {}, {}},
                Step{{peer("a", "Ana", "Room 1", true)}, {}, false, {}, {kPeerA}},
                Step{{peer("a", "Ana", "Room 1", true)}, {}, false, {}, {}},
                Step{
                    {peer("a", "Ana B", "Room 1", true)},
                    {},
                    false,
                    {},
                    {R"({"event":"peer","id":"a","name":"Ana B","location":"Room 1","online":true})"}},
                Step{
                    {peer("a", "Ana B", "Hall", true)},
                    {},
                    false,
                    {},
                    {R"({"event":"peer","id":"a","name":"Ana B","location":"Hall","online":true})"}},
                Step{
                    {peer("a", "Ana B", "Hall", false)},
                    {},
                    false,
                    {},
                    {R"({"event":"peer","id":"a","name":"Ana B","location":"Hall","online":false})"}},
                Step{{}, {}, false, {}, {}},
                Step{{peer("a", "Ana", "Room 1", true)}, {}, false, {}, {kPeerA}},
                // Forgotten and replaced by another in one step: still new when heard again.
                Step{{peer("b", "Bo", "Lab", true)},
                     {},
                     false,
                     {},
                     {R"({"event":"peer","id":"b","name":"Bo","location":"Lab","online":true})"}},
                Step{{peer("a", "Ana", "Room 1", true)}, {}, false, {}, {kPeerA}},
            }},
        Scenario{
            "RemoteListedChangedGoneAndBack",
            {
                Step{{}, {}, false, {}, {kRemoteP}, {remote("p", "Pia", "Bus 3", "ios")}},
                // Reachability is not reported, only what names the device.
                Step{{}, {}, false, {}, {}, {remote("p", "Pia", "Bus 3", "ios", false)}},
                Step{
                    {},
                    {},
                    false,
                    {},
                    {R"({"event":"remote","id":"p","name":"Pia","location":"Bus 4","platform":"ios"})",
                     R"({"event":"remote","id":"q","name":"Quim","location":"","platform":"desktop"})"},
                    {remote("p", "Pia", "Bus 4", "ios"), remote("q", "Quim", "", "desktop")}},
                Step{
                    {},
                    {},
                    false,
                    {},
                    {R"({"event":"remote","id":"q","name":"Quim","location":"","platform":"android"})"},
                    {remote("p", "Pia", "Bus 4", "ios"), remote("q", "Quim", "", "android")}},
                Step{{}, {}, false, {}, {}, {}},
                Step{{}, {}, false, {}, {kRemoteP}, {remote("p", "Pia", "Bus 3", "ios")}},
            }},
        Scenario{
            "TwoPeersInTheMeshOrder",
            {
                Step{{peer("b", "Bo", "", true), peer("a", "Ana", "Room 1", true)},
                     {},
                     false,
                     {},
                     {R"({"event":"peer","id":"b","name":"Bo","location":"","online":true})",
                      kPeerA}},
                Step{{peer("b", "Bo", "", false), peer("a", "Ana", "Room 1", true)},
                     {},
                     false,
                     {},
                     {R"({"event":"peer","id":"b","name":"Bo","location":"","online":false})"}},
            }},
        Scenario{
            "AlarmAcknowledgedThenCleared",
            {
                Step{
                    {},
                    {alarm("a-1")},
                    false,
                    {},
                    {R"({"event":"alarm","id":"a-1","originId":"a","originName":"Ana","originLocation":"Room 1","drill":false,"mine":false})"}},
                Step{{},
                     {alarm("a-1", false, {{"c", "Cy"}, {"b", "Bo"}})},
                     false,
                     {},
                     {R"({"event":"ack","alarm":"a-1","device":"b","name":"Bo"})",
                      R"({"event":"ack","alarm":"a-1","device":"c","name":"Cy"})"}},
                // Repeats and a new name of a known acknowledger are no news.
                Step{{}, {alarm("a-1", false, {{"c", "Cy 2"}, {"b", "Bo"}})}, false, {}, {}},
                Step{{},
                     {},
                     false,
                     {{q("a-1"), q("Bo")}},
                     {R"({"event":"cleared","id":"a-1","by":"Bo"})"}},
                Step{{}, {}, false, {{q("a-1"), q("Bo")}}, {}},
            }},
        Scenario{
            "OwnAlarmWithItsAcks",
            {
                Step{
                    {},
                    {alarm("me-5", true, {{"b", "Bo"}})},
                    false,
                    {},
                    {R"({"event":"alarm","id":"me-5","originId":"me","originName":"Ana","originLocation":"Room 1","drill":false,"mine":true})",
                     R"({"event":"ack","alarm":"me-5","device":"b","name":"Bo"})"}},
            }},
        Scenario{
            "AlarmsArriveOldestFirstAndEndWithoutAClearer",
            {
                Step{
                    {},
                    {alarm("b-2"), alarm("a-1")},
                    false,
                    {},
                    {R"({"event":"alarm","id":"a-1","originId":"a","originName":"Ana","originLocation":"Room 1","drill":false,"mine":false})",
                     R"({"event":"alarm","id":"b-2","originId":"b","originName":"Ana","originLocation":"Room 1","drill":false,"mine":false})"}},
                Step{{},
                     {},
                     false,
                     {},
                     {R"({"event":"cleared","id":"a-1","by":""})",
                      R"({"event":"cleared","id":"b-2","by":""})"}},
            }},
        Scenario{
            "AlarmActiveAgainAfterItEndedIsNewWithItsAcks",
            {
                Step{
                    {},
                    {alarm("a-1", false, {{"b", "Bo"}})},
                    false,
                    {},
                    {R"({"event":"alarm","id":"a-1","originId":"a","originName":"Ana","originLocation":"Room 1","drill":false,"mine":false})",
                     R"({"event":"ack","alarm":"a-1","device":"b","name":"Bo"})"}},
                Step{{},
                     {},
                     false,
                     {{q("a-1"), q("Cy")}},
                     {R"({"event":"cleared","id":"a-1","by":"Cy"})"}},
                Step{
                    {},
                    {alarm("a-1", false, {{"b", "Bo"}})},
                    false,
                    {},
                    {R"({"event":"alarm","id":"a-1","originId":"a","originName":"Ana","originLocation":"Room 1","drill":false,"mine":false})",
                     R"({"event":"ack","alarm":"a-1","device":"b","name":"Bo"})"}},
            }},
        Scenario{"ClockWarningOnAndOff",
                 {
                     Step{{}, {}, true, {}, {R"({"event":"clockWarning","on":true})"}},
                     Step{{}, {}, true, {}, {}},
                     Step{{}, {}, false, {}, {R"({"event":"clockWarning","on":false})"}},
                     Step{{}, {}, false, {}, {}},
                 }},
        Scenario{
            "OneViewReportsPeersThenEndsThenAlarmsThenTheWarning",
            {
                Step{
                    {},
                    {alarm("x-0")},
                    false,
                    {},
                    {R"({"event":"alarm","id":"x-0","originId":"x","originName":"Ana","originLocation":"Room 1","drill":false,"mine":false})"}},
                Step{
                    {peer("a", "Ana", "Room 1", true)},
                    {alarm("a-1", false, {{"b", "Bo"}})},
                    true,
                    {{q("x-0"), q("Ana")}},
                    {kPeerA, R"({"event":"cleared","id":"x-0","by":"Ana"})",
                     R"({"event":"alarm","id":"a-1","originId":"a","originName":"Ana","originLocation":"Room 1","drill":false,"mine":false})",
                     R"({"event":"ack","alarm":"a-1","device":"b","name":"Bo"})",
                     R"({"event":"clockWarning","on":true})"}},
            }}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

} // namespace
