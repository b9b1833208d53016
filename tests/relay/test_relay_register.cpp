/*
 * Drives the registration side of the relay link against a fake relay that records each post, on a
 * clock the tests move by hand. A test runs link tasks such as signUpDesktop, setToken, sync or
 * refresh to their end, then compares the paths, the signed wrappers and the bodies inside them.
 * Failures and special answers are queued with relay.script before the call that meets them.
 * Several tests call sync twice, the second time to show that nothing is left to send. Alarms
 * carried by an answer reach listeners only once settle() has run.
 */
#include "relay_fixture.h"

#include "security/sha256.h"

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// Returns the keys in the order the object holds them, so a comparison checks the order on the
// wire as well as which keys are present.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

using RegisterTest = RelayTest;

TEST_F(RegisterTest, SignsEveryRequestWithTheRelayKeyAndSendsTheKeyOnlyToRegister) {
    runTask(link->signUpDesktop());
    runTask(link->refresh());
    ASSERT_EQ(relay.paths(), (QStringList{kRegister, kState}));

    // The relay key is a SHA-256 over a fixed prefix and the facility code, so devices with the
    // same code arrive at the same key without exchanging it.
    const QByteArray key = relayKeyFor(kCode);
    EXPECT_EQ(key, sha256(QByteArray("velmora-relay-auth|") + kCode.toUtf8()));
    for (const auto& posted : relay.posts) {
        SCOPED_TRACE(posted.path.toStdString());
        const Json& w = posted.wrapper;
        const bool registers = posted.path == kRegister;
        EXPECT_EQ(keysOf(w), registers ? (std::vector<std::string>{"g", "ts", "b", "m", "k"})
                                       : (std::vector<std::string>{"g", "ts", "b", "m"}));
        // The group id is the hash of the key. Every request can therefore name its group without
        // carrying the key, which travels only in the "k" of a registration.
        EXPECT_EQ(w["g"], hexOf(sha256(key)).toStdString());
        EXPECT_EQ(w["ts"], clock.nowMs());
        const QString b = QString::fromStdString(w["b"]);
        // The MAC covers the group, the time and the base64 text exactly as sent, joined by bars.
        // Signing the decoded JSON instead would give another value. The clock stands still in
        // this test, so nowMs() is still the time of the request.
        const QByteArray signedText = QByteArray("vr-mac|") + w["g"].get<std::string>().c_str() +
                                      '|' + QByteArray::number(clock.nowMs()) + '|' + b.toUtf8();
        EXPECT_EQ(w["m"], hexOf(hmacSha256(key, signedText)).toStdString());
        if (registers) {
            EXPECT_EQ(w["k"], key.toBase64().toStdString());
        }
    }
}

TEST_F(RegisterTest, RegistersADesktopWithoutPushAndItsTextsAsTheyAre) {
    change({.name = QStringLiteral("Añá ☎"), .location = QStringLiteral("Sala \"1\"")});
    runTask(link->signUpDesktop());
    ASSERT_EQ(relay.posts.size(), 1u);
    const Json& body = relay.posts[0].body;
    // Without a push token there is neither "tok" nor "sandbox", rather than empty values for
    // them.
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"dev", "plat", "name", "loc", "lang"}));
    EXPECT_EQ(body["dev"], deviceId().toStdString());
    EXPECT_EQ(body["plat"], "desktop");
    EXPECT_EQ(body["name"], "Añá ☎");
    EXPECT_EQ(body["lang"], "es");
    // Compact, with the UTF-8 written out rather than escaped.
    const QByteArray inner =
        QByteArray::fromBase64(QByteArray::fromStdString(relay.posts[0].wrapper["b"]));
    EXPECT_TRUE(inner.contains("\"name\":\"Añá ☎\""));
    EXPECT_TRUE(inner.contains("\"loc\":\"Sala \\\"1\\\"\""));
    EXPECT_FALSE(inner.contains("\\u"));
    // Looks for a space followed by a quote, which a spaced-out dump would have after its colons
    // and commas. The space inside the location does not match, because a backslash follows it
    // there.
    EXPECT_FALSE(inner.contains(' ' + QByteArray("\"")));
}

TEST_F(RegisterTest, WithoutAFacilityKeyNothingIsEverSent) {
    const struct {
        const char* name;
        QString code;
    } cases[] = {{"no code", QString()}, {"a code that is not one", QStringLiteral("NOT-A-CODE")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartWith([&](SettingsFields& f) { f.code = c.code; });
        // The rest proves something only if both rows really leave the link without a key.
        ASSERT_FALSE(settings->facilityKey());
        runTask(link->signUpDesktop());
        runTask(link->setToken(QStringLiteral("android"), QStringLiteral("tok"), false));
        runTask(link->sync());
        runTask(link->refresh());
        runTask(link->leave());
        link->forward(message(MsgType::alarm, QStringLiteral("dev-b-1")));
        link->startWatch();
        // Long enough for five of the watch loop's two-second waits, so a loop that polled without
        // a key would show up.
        advance(10s);
        EXPECT_TRUE(relay.posts.empty()) << relay.paths().join(u' ').toStdString();
    }
}

TEST_F(RegisterTest, NotSignedUpRegistersNothing) {
    // The fixture has a valid code here, so it is the missing sign-up alone that holds these calls
    // back.
    runTask(link->registerDevice());
    runTask(link->sync());
    EXPECT_TRUE(relay.posts.empty());
}

TEST_F(RegisterTest, RepeatsARegistrationOnlyWhenItChangedOrIsADayOld) {
    runTask(link->signUpDesktop());
    // Neither call posts: what would be sent equals what the sign-up just registered, and that is
    // still fresh.
    runTask(link->registerDevice());
    runTask(link->sync());
    EXPECT_EQ(relay.postsTo(kRegister).size(), 1u);

    // Checks both sides of the boundary: one millisecond short of 24 hours the registration still
    // counts, and at exactly 24 hours it is due again.
    clock.advance(24h - 1ms);
    runTask(link->sync());
    EXPECT_EQ(relay.postsTo(kRegister).size(), 1u);
    clock.advance(1ms);
    runTask(link->sync());
    EXPECT_EQ(relay.postsTo(kRegister).size(), 2u);

    const struct {
        const char* name;
        SettingsChange change;
    } changes[] = {
        {"name", {.name = QStringLiteral("Bea")}},
        {"location", {.location = QStringLiteral("Sala 2")}},
        {"language", {.language = QStringLiteral("en")}},
    };
    // Two registrations have gone out so far. Each change adds exactly one, giving 3, 4 and 5,
    // since the second sync finds the change already registered.
    std::size_t expected = 2;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        change(c.change);
        runTask(link->sync());
        runTask(link->sync());
        EXPECT_EQ(relay.postsTo(kRegister).size(), ++expected);
    }
    EXPECT_EQ(relay.postsTo(kRegister).back().body["lang"], "en");
}

TEST_F(RegisterTest, AFailedRegistrationIsTriedAgainByTheNextCall) {
    // An empty answer is a failed post. It must not be remembered as a registration, so the first
    // sync posts again; that one succeeds and the second sync stays quiet.
    relay.script(kRegister, std::nullopt);
    runTask(link->signUpDesktop());
    runTask(link->sync());
    runTask(link->sync());
    EXPECT_EQ(relay.postsTo(kRegister).size(), 2u);
}

TEST_F(RegisterTest, ANewFacilityUnregistersUnderTheOldKeyFirst) {
    runTask(link->signUpDesktop());
    change({.code = kOtherCode});
    runTask(link->sync());
    // The unregister comes before the new registration and is signed with the old key, because the
    // relay knows this device under the old group only.
    ASSERT_EQ(relay.paths(), (QStringList{kRegister, kUnregister, kRegister}));
    const QString oldGroup = relayGroupOf(relayKeyFor(kCode));
    const QString newGroup = relayGroupOf(relayKeyFor(kOtherCode));
    EXPECT_EQ(relay.posts[1].wrapper["g"], oldGroup.toStdString());
    EXPECT_EQ(relay.posts[1].body, (Json{{"dev", deviceId().toStdString()}}));
    EXPECT_EQ(relay.posts[2].wrapper["g"], newGroup.toStdString());
    EXPECT_EQ(relay.posts[2].wrapper["k"], relayKeyFor(kOtherCode).toBase64().toStdString());

    // The old group is told once, even when that fails and the new registration too.
    change({.code = kCode});
    // Both posts of the first sync fail. The second sync repeats only the registration, so after
    // the three earlier posts come one unregister and two registers.
    relay.script(kUnregister, std::nullopt);
    relay.script(kRegister, std::nullopt);
    runTask(link->sync());
    runTask(link->sync());
    EXPECT_EQ(relay.paths().mid(3), (QStringList{kUnregister, kRegister, kRegister}));
}

TEST_F(RegisterTest, APushTokenRegistersWithItAndAnEmptyTokenIsIgnored) {
    runTask(link->setToken(QStringLiteral("android"), QString(), false));
    EXPECT_TRUE(relay.posts.empty());

    // The same token twice makes one post, as with any unchanged registration.
    runTask(link->setToken(QStringLiteral("android"), QStringLiteral("tok-1"), true));
    runTask(link->setToken(QStringLiteral("android"), QStringLiteral("tok-1"), true));
    ASSERT_EQ(relay.posts.size(), 1u);
    EXPECT_EQ(keysOf(relay.posts[0].body),
              (std::vector<std::string>{"dev", "plat", "tok", "sandbox", "name", "loc", "lang"}));
    EXPECT_EQ(relay.posts[0].body["plat"], "android");
    EXPECT_EQ(relay.posts[0].body["tok"], "tok-1");
    EXPECT_EQ(relay.posts[0].body["sandbox"], true);

    // A new token counts as a change and registers at once. With the flag false, "sandbox" is left
    // out instead of being sent as false.
    runTask(link->setToken(QStringLiteral("android"), QStringLiteral("tok-2"), false));
    ASSERT_EQ(relay.posts.size(), 2u);
    EXPECT_FALSE(relay.posts[1].body.contains("sandbox"));
}

TEST_F(RegisterTest, AnIphoneOnAScheduleHandsItToTheRelayAndStaysRegisteredWhileOff) {
    // Switched off but with a schedule. A desktop that is switched off unregisters, whereas this
    // device has to stay known to the relay, with "off" set and the schedule beside it.
    restartWith([](SettingsFields& f) {
        f.enabled = false;
        f.scheduleOn = true;
        f.onAt = 480;
        f.offAt = 1020;
        f.days = {1, 3, 5};
    });
    // Set before the token, so that the first registration already carries the zone; a later
    // change would cost a second post.
    link->setTimeZone(QStringLiteral("Europe/Madrid"));
    runTask(link->setToken(QStringLiteral("ios"), QStringLiteral("apns"), false));
    // Must add nothing: neither a repeat of the registration nor an unregister because the device
    // is off.
    runTask(link->sync());
    ASSERT_EQ(relay.paths(), QStringList{kRegister});
    const Json& body = relay.posts[0].body;
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"dev", "plat", "tok", "name", "loc", "lang",
                                                      "off", "sched"}));
    EXPECT_EQ(body["off"], true);
    EXPECT_EQ(body["sched"],
              (Json{{"on", 480}, {"off", 1020}, {"days", {1, 3, 5}}, {"tz", "Europe/Madrid"}}));
}

TEST_F(RegisterTest, ASwitchedOffDesktopLeavesOnceAndRetriesAFailedLeave) {
    runTask(link->signUpDesktop());
    // The earlier registration is still known after the restart; otherwise the sync below would
    // have nothing to leave.
    restartWith([](SettingsFields& f) { f.enabled = false; });
    runTask(link->signUpDesktop());
    EXPECT_EQ(relay.paths(), QStringList{kRegister}) << "nothing registers while off";

    // The first sync's unregister fails and the second repeats it with success. The third sync and
    // the refresh then post nothing, which leaves two unregisters in all.
    relay.script(kUnregister, std::nullopt);
    runTask(link->sync());
    runTask(link->sync());
    runTask(link->sync());
    runTask(link->refresh());
    EXPECT_EQ(relay.paths(), (QStringList{kRegister, kUnregister, kUnregister}));
    EXPECT_EQ(relay.posts[2].body, (Json{{"dev", deviceId().toStdString()}}));
}

TEST_F(RegisterTest, RefreshReRegistersThenDeliversTheActiveAlarmsOfTheState) {
    std::vector<Incoming> heard;
    QObject::connect(link.get(), &MeshRelayLink::incoming,
                     [&heard](const Incoming& in) { heard.push_back(in); });
    const Msg alarm = message(MsgType::alarm, QStringLiteral("dev-b-1"));
    // One good entry and two malformed ones, a packet that is a number and an entry that is a
    // string. The bad ones must be skipped without losing the good one.
    relay.script(kState, Json{{"active",
                               {{{"a", "dev-b-1"}, {"pkt", packetOf(alarm).toStdString()}},
                                {{"a", "x"}, {"pkt", 5}},
                                "not an object"}}});
    runTask(link->signUpDesktop());
    runTask(link->refresh());
    // The registration made by the sign-up is still fresh, so refresh goes straight on to the
    // state.
    ASSERT_EQ(relay.paths(), (QStringList{kRegister, kState}));
    EXPECT_EQ(relay.posts[1].body, Json::object());
    EXPECT_TRUE(heard.empty()) << "listeners hear packets after the current task";
    settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].msg, alarm);
    EXPECT_EQ(heard[0].from, QStringLiteral("relay"));
    EXPECT_TRUE(heard[0].viaRelay);
    // The time comes out of the sealed packet. It equals now only because the clock has not moved
    // since the packet was made.
    EXPECT_EQ(heard[0].sealedAt, clock.now());
}

TEST_F(RegisterTest, TheRegistrationAnswersActiveAlarmsAreDelivered) {
    std::vector<Incoming> heard;
    QObject::connect(link.get(), &MeshRelayLink::incoming,
                     [&heard](const Incoming& in) { heard.push_back(in); });
    const Msg alarm = message(MsgType::alarm, QStringLiteral("dev-b-7"));
    // A registration's answer may carry the same "active" list as a state answer, so a device that
    // has just joined hears a running alarm without asking for the state.
    relay.script(kRegister,
                 Json{{"active", {{{"a", "dev-b-7"}, {"pkt", packetOf(alarm).toStdString()}}}}});
    runTask(link->signUpDesktop());
    settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].msg.alarmId, QStringLiteral("dev-b-7"));
}

} // namespace
