/*
 * Tests the rules that turn device, alarm and clock state into what the screens show: banner,
 * device rows, chosen alarm, acknowledgement figures, times, language and return to the
 * foreground. Small builders make peers, relay devices and alarms whose times are offsets from one
 * fixed instant, so no result hangs on when the tests run. The tests walk tables of cases, hand
 * each row to the function or object under test and compare the outcome field by field, naming the
 * failing row. Each test builds its own objects; the fixed instant and the two string sets are the
 * only shared state, and they are constant.
 */
#include "ui/alarm_figures.h"
#include "ui/foreground_watch.h"
#include "ui/home_rows.h"
#include "ui/since_line.h"
#include "ui/tr.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

using namespace velmora;

namespace {

// A fixed instant in place of the wall clock. Ages are subtracted from it and the rules under test
// receive it as an argument, so a case such as "seen 48 hours ago" sits exactly on its boundary in
// every run.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000, Qt::UTC);
// The flag selects Spanish, so false gives the English texts that the literals below spell out.
const Strings en(false);
const Strings es(true);

struct BannerCase {
    int lan, remote;
    QColor fill;
    const char* icon;
    const char* text;
};

TEST(StatusBanner, ColourIconAndTextFollowWhoCanBeReached) {
    // One device on the Wi-Fi is enough for green: (1, 0) and (3, 2) share fill and icon, and the
    // internet count only changes the words. With (0, 1) the fill and icon change too, and only
    // (0, 0) gives red.
    const BannerCase cases[] = {
        {1, 0, QColor(0x2E, 0x7D, 0x32), "wifi_tethering", "Connected · 1 device online"},
        {3, 2, QColor(0x2E, 0x7D, 0x32), "wifi_tethering",
         "Connected · 3 on this Wi-Fi, 2 by internet"},
        {0, 1, QColor(0x00, 0x69, 0x5C), "public",
         "No devices on this Wi-Fi. Alarms go out by internet to 1 device."},
        {0, 0, QColor(0xB7, 0x1C, 0x1C), "portable_wifi_off",
         "No other devices found. An alarm from here may reach nobody."},
    };
    for (const auto& c : cases) {
        const Banner b = bannerOf(en, c.lan, c.remote);
        SCOPED_TRACE(testing::Message() << "lan " << c.lan << " remote " << c.remote);
        EXPECT_EQ(b.fill, c.fill);
        EXPECT_EQ(b.icon, QString::fromUtf8(c.icon));
        EXPECT_EQ(b.text, QString::fromUtf8(c.text));
    }
    // Compared with the string set itself and not with a literal: this checks that the banner
    // takes its words from the set it is given, whatever the Spanish wording is.
    EXPECT_EQ(bannerOf(es, 0, 0).text, es.noDevices());
}

// Builds a relay device last seen the given number of seconds before kNow. No value leaves seenAt
// unset, for a device never seen, and a negative value puts it in the future: -5 * 86400 is five
// days after kNow.
RemoteDevice remote(bool live, bool push, std::optional<qint64> seenAgoSecs,
                    QString location = QStringLiteral("Gym"), QString name = QStringLiteral("Bo"),
                    QString platform = QStringLiteral("android")) {
    RemoteDevice d;
    // The same id for every device built here; a test that needs several at once must replace it,
    // as device() does.
    d.id = QStringLiteral("r1");
    d.name = name;
    d.location = location;
    d.platform = platform;
    d.live = live;
    d.push = push;
    if (seenAgoSecs)
        d.seenAt = kNow.addSecs(-*seenAgoSecs);
    return d;
}

struct RemoteCase {
    const char* name;
    RemoteDevice device;
    const char* icon;
    QColor color;
    const char* subtitle;
};

TEST(DeviceRows, RemoteDevicesSayHowTheyWouldGetAnAlarm) {
    // The dimmed colours are made with setAlphaF because QColor keeps alpha finer than 8 bits and
    // compares it exactly; a colour written with a rounded 8-bit alpha could differ from the
    // row's.
    QColor dim70(Qt::white), dim24(Qt::white);
    dim70.setAlphaF(0.70f);
    dim24.setAlphaF(0.24f);
    // 47 and 48 hours bracket the point where "last seen" appears: below two full days the
    // subtitle leaves it out, and at 48 hours it reads "2 days ago". A missing or future time also
    // leaves it out. The "off" row was seen an hour ago, yet shows no time because it can get no
    // notification. The last row has no location, so its subtitle must not begin with a separator.
    const RemoteCase cases[] = {
        {"live", remote(true, false, std::nullopt), "smartphone", QColor(0x64, 0xFF, 0xDA),
         "Gym · by internet · app open"},
        {"off", remote(false, false, 3600), "smartphone", dim24, "Gym · off or disconnected"},
        {"push, seen 1 d 23 h ago", remote(false, true, 47 * 3600), "smartphone", dim70,
         "Gym · gets a notification"},
        {"push, seen 2 d ago", remote(false, true, 48 * 3600), "smartphone", dim70,
         "Gym · gets a notification · last seen 2 days ago"},
        {"push, never seen", remote(false, true, std::nullopt), "smartphone", dim70,
         "Gym · gets a notification"},
        {"push, seen in the future", remote(false, true, -5 * 86400), "smartphone", dim70,
         "Gym · gets a notification"},
        {"desktop without location",
         remote(true, false, std::nullopt, {}, {}, QStringLiteral("desktop")), "computer",
         QColor(0x64, 0xFF, 0xDA), "by internet · app open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceRow row = remoteRow(en, c.device, kNow);
        EXPECT_EQ(row.icon, QString::fromUtf8(c.icon));
        EXPECT_EQ(row.iconColor, c.color);
        EXPECT_EQ(row.subtitle, QString::fromUtf8(c.subtitle));
    }
    // The three empty braces stand for no last-seen time, an empty location and an empty name, so
    // the title has to fall back to the placeholder.
    EXPECT_EQ(remoteRow(en, remote(true, false, {}, {}, {}), kNow).title, en.unnamed());
}

TEST(DeviceRows, LanPeersShowNameAndLocationAsTheyAre) {
    // Empty name and location: the title then becomes the placeholder in the language of the
    // strings passed in, while the subtitle simply stays empty.
    Peer phone{QStringLiteral("p1"), QString(), QString(), DeviceRole::phone, kNow};
    Peer desk{QStringLiteral("p2"), QStringLiteral("Bo"), QStringLiteral("Front desk"),
              DeviceRole::desktop, kNow};
    const DeviceRow a = peerRow(es, phone);
    EXPECT_EQ(a.icon, QStringLiteral("smartphone"));
    EXPECT_EQ(a.title, QStringLiteral("(sin nombre)"));
    EXPECT_EQ(a.subtitle, QString());
    const DeviceRow b = peerRow(en, desk);
    EXPECT_EQ(b.icon, QStringLiteral("computer"));
    EXPECT_EQ(b.title, QStringLiteral("Bo"));
    EXPECT_EQ(b.subtitle, QStringLiteral("Front desk"));
}

// Builds an alarm raised ageSecs before kNow. Whether it is the device's own comes from the mine
// argument alone; the "me" in an id has no effect on it.
ActiveAlarm alarm(const char* id, bool mine, qint64 ageSecs, const char* place = "Room",
                  const char* name = "Ana") {
    ActiveAlarm a;
    a.id = QString::fromUtf8(id);
    // Takes the part before the first dash, so "bo-1" gives "bo". Ids passed to this builder
    // should therefore have no dash in their device part.
    a.originId = a.id.section(QLatin1Char('-'), 0, 0);
    a.originName = QString::fromUtf8(name);
    a.originLocation = QString::fromUtf8(place);
    a.mine = mine;
    a.raisedAt = kNow.addSecs(-ageSecs);
    return a;
}

struct ChoiceCase {
    const char* name;
    QList<ActiveAlarm> alarms; // newest first
    const char* shown;         // empty: nothing shown
    bool incoming;
    QStringList others;
};

TEST(AlarmChoice, IncomingAlarmsTakePrecedenceOverOwnOnes) {
    // An incoming alarm wins even when it is older: bo-1, 5 s old, is shown over me-2, 1 s old.
    // With only own alarms the newest is shown and the older me-1 is not listed among the others.
    // Among incoming ones the newest wins, and the rest keep their newest-first order, own and
    // incoming mixed.
    const ChoiceCase cases[] = {
        {"none", {}, "", false, {}},
        {"own only", {alarm("me-2", true, 1), alarm("me-1", true, 5)}, "me-2", false, {}},
        {"own newer than incoming",
         {alarm("me-2", true, 1), alarm("bo-1", false, 5)},
         "bo-1",
         true,
         {QStringLiteral("me-2")}},
        {"two incoming, newer shown, older listed once",
         {alarm("cy-3", false, 1), alarm("me-2", true, 2), alarm("bo-1", false, 3)},
         "cy-3",
         true,
         {QStringLiteral("me-2"), QStringLiteral("bo-1")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AlarmChoice choice = chooseAlarm(c.alarms);
        // With nothing shown this compares a null QString with an empty one, which Qt treats as
        // equal, so "" in the table works as "none".
        EXPECT_EQ(choice.shown ? choice.shown->id : QString(), QString::fromUtf8(c.shown));
        EXPECT_EQ(choice.incoming, c.incoming);
        QStringList others;
        for (const auto& a : choice.others)
            others.append(a.id);
        EXPECT_EQ(others, c.others);
    }
}

Peer peer(const char* id, const char* name) {
    return Peer{QString::fromUtf8(id), QString::fromUtf8(name), QString(), DeviceRole::desktop,
                kNow};
}

// One row of input and outcome for the acknowledgement figures. The name lists are compared in
// order, so a row also fixes how the names are sorted.
struct FiguresCase {
    const char* name;
    QHash<QString, QString> expected; // the alarm's own set: id -> name when expected
    QList<Peer> online;
    QList<RemoteDevice> remote;
    QList<Peer> known;
    QStringList ackedBy;
    QHash<QString, QString> ackNames;
    // The underscore keeps this count apart from the hash of expected devices above.
    int acknowledged, expected_;
    QStringList ackList, missing;
};

// Reuses remote() with no location or last-seen time, then sets the id so that one row can hold
// several devices.
RemoteDevice device(const char* id, const char* name, bool live, bool push) {
    RemoteDevice d = remote(live, push, std::nullopt, {}, QString::fromUtf8(name));
    d.id = QString::fromUtf8(id);
    return d;
}

// Lets a table row write id and name pairs as plain literals. An id given twice keeps its last
// name.
QHash<QString, QString> names(std::initializer_list<std::pair<const char*, const char*>> list) {
    QHash<QString, QString> h;
    for (const auto& [id, name] : list)
        h.insert(QString::fromUtf8(id), QString::fromUtf8(name));
    return h;
}

TEST(AckFigures, CountTheAlarmsOwnSetAndMarkWhoIsGone) {
    // The total is the size of the alarm's own set, so "n", online but not in it, adds nothing. A
    // member that is neither online nor reachable through the relay is marked offline: r1 can get
    // a push and stays plain, r2 can not and is marked. A missing device without a name shows as
    // unnamed, but an acknowledger without one shows its id, as x9 does. Sorting is
    // case-sensitive, which puts "Zed" before "bo".
    const FiguresCase cases[] = {
        {"nobody expected", {}, {}, {}, {}, {}, {}, 0, 0, {}, {}},
        {"two expected and online, one acknowledged",
         names({{"b", "Bo"}, {"c", "cy"}}),
         {peer("b", "Bo"), peer("c", "cy")},
         {},
         {},
         {QStringLiteral("b")},
         names({{"b", "Bo at desk"}}),
         1,
         2,
         {QStringLiteral("Bo at desk")},
         {QStringLiteral("cy")}},
        {"an expected device gone offline stays, marked",
         names({{"b", "Bo"}, {"c", "Cy"}}),
         {peer("b", "Bo")},
         {},
         {peer("b", "Bo"), peer("c", "Cy")},
         {},
         {},
         0,
         2,
         {},
         {QStringLiteral("Bo"), QStringLiteral("Cy (offline)")}},
        {"a device online now but not at the raise is not expected",
         names({{"b", "Bo"}}),
         {peer("b", "Bo"), peer("n", "New")},
         {},
         {},
         {},
         {},
         0,
         1,
         {},
         {QStringLiteral("Bo")}},
        {"a relay device that can still get a push is not offline",
         names({{"r1", "Phone"}, {"r2", "Old"}}),
         {},
         {device("r1", "Phone", false, true), device("r2", "Old", false, false)},
         {},
         {},
         {},
         0,
         2,
         {},
         {QStringLiteral("Old (offline)"), QStringLiteral("Phone")}},
        {"names: the peer's latest, else the one when expected, else unnamed",
         names({{"k", "old name"}, {"x9", ""}, {"m", "Emm"}}),
         {peer("k", "kay"), peer("x9", ""), peer("m", "Emm")},
         {},
         {peer("k", "kay"), peer("x9", "")},
         {},
         {},
         0,
         3,
         {},
         {QStringLiteral("(unnamed)"), QStringLiteral("Emm"), QStringLiteral("kay")}},
        {"acknowledgers by their own name, then the peer's, then the id; case sorts",
         names({{"k", ""}, {"x9", ""}, {"m", ""}}),
         {},
         {},
         {peer("k", "bo")},
         {QStringLiteral("k"), QStringLiteral("x9"), QStringLiteral("m")},
         names({{"m", "Zed"}}),
         3,
         3,
         {QStringLiteral("Zed"), QStringLiteral("bo"), QStringLiteral("x9")},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveAlarm a = alarm("me-1", true, 1);
        a.expected = c.expected;
        // A QSet has no defined order, so the order in ackList can only come from sorting the
        // names, not from the order in which they are written in the table.
        a.ackedBy = QSet<QString>(c.ackedBy.begin(), c.ackedBy.end());
        a.ackNames = c.ackNames;
        const AckFigures f = ackFiguresOf(en, a, c.online, c.remote, c.known);
        EXPECT_EQ(f.acknowledged, c.acknowledged);
        EXPECT_EQ(f.expected, c.expected_);
        EXPECT_EQ(f.ackNames, c.ackList);
        EXPECT_EQ(f.missingNames, c.missing);
    }
    // No peers, relay devices or known names are passed, so "Cy" can only come from the alarm's
    // own set, and the offline mark must follow the chosen language.
    ActiveAlarm gone = alarm("me-1", true, 1);
    gone.expected = names({{"c", "Cy"}});
    EXPECT_EQ(ackFiguresOf(es, gone, {}, {}, {}).missingNames,
              QStringList{QStringLiteral("Cy (sin conexión)")});
}

TEST(RaiseTime, IsTheTimePartOfTheIdElseWhenFirstHeard) {
    const QDateTime heard = kNow;
    // Ten seconds before the alarm was heard, so a time read from the id can't be confused with
    // the fallback. Adding 20'000 in the third case lands ten seconds after it, which must give
    // the fallback.
    const qint64 t = kNow.toMSecsSinceEpoch() - 10'000;
    // The time follows the last dash, since "ab-cd-" is a valid device part. It counts only with a
    // device part before it and nothing but digits after it; "+123" is refused although a number
    // parser would take it. The twenty nines overflow a 64-bit integer and must also fall back.
    const struct {
        const char* name;
        QString id;
        QDateTime expected;
    } cases[] = {
        {"device id and ms", QStringLiteral("a1b2c3-") + QString::number(t),
         QDateTime::fromMSecsSinceEpoch(t, Qt::UTC)},
        {"a device id with dashes", QStringLiteral("ab-cd-") + QString::number(t),
         QDateTime::fromMSecsSinceEpoch(t, Qt::UTC)},
        {"a time after first heard is the raiser's fast clock",
         QStringLiteral("a1-") + QString::number(t + 20'000), heard},
        {"no dash", QStringLiteral("a1b2c3"), heard},
        {"no device id", QStringLiteral("-") + QString::number(t), heard},
        {"no time", QStringLiteral("a1-"), heard},
        {"not digits", QStringLiteral("a1-12x4"), heard},
        {"a sign", QStringLiteral("a1-+123"), heard},
        {"too long for a time", QStringLiteral("a1-99999999999999999999"), heard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveAlarm a;
        a.id = c.id;
        a.raisedAt = heard;
        EXPECT_EQ(raiseTimeOf(a), c.expected);
    }
}

TEST(SinceLine, CountsFromTheLocalStartTime) {
    const QDateTime start = kNow;
    // Formatted through local time just as the line shows it, so the test holds in any time zone.
    const QString clock = start.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    // Part seconds are cut, not rounded: 59'999 ms is still 59 s, and 125'400 ms is 2 min 5 s. A
    // start later than now keeps its minus sign and is not clamped to zero.
    const struct {
        qint64 elapsedMs;
        QString age;
    } cases[] = {
        {59'999, QStringLiteral("59 s ago")},
        {60'000, QStringLiteral("1 min 0 s ago")},
        {125'400, QStringLiteral("2 min 5 s ago")},
        {-5'000, QStringLiteral("-5 s ago")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sinceText(en, start, start.addMSecs(c.elapsedMs)),
                  QStringLiteral("since ") + clock + QStringLiteral(" · ") + c.age);
    }
    // The same text through the object: strings, start and now are set before the text is read,
    // and 61 s gives 1 min 1 s.
    SinceLine line;
    line.setStrings(es);
    line.setStart(start);
    line.setNow(start.addSecs(61));
    EXPECT_EQ(line.text(),
              QStringLiteral("desde las ") + clock + QStringLiteral(" · hace 1 min 1 s"));
}

TEST(Tr, EnglishUntilSetAndRefreshedOnlyWhenTheLanguageChanges) {
    Tr tr;
    EXPECT_FALSE(tr.of().spanish());
    // The spy is never cleared, so refreshes in the table is a running total. A repeated "es"
    // leaves it at 1, "es-MX" turns Spanish off and makes it 2, and "" and "ES" change the code
    // but not the outcome, so it stays at 2. Only the exact code "es" counts as Spanish.
    QSignalSpy refreshed(&tr, &Tr::ofChanged);
    const struct {
        const char* code;
        bool spanish;
        int refreshes;
    } steps[] = {{"en", false, 0}, {"es", true, 1},  {"es", true, 1}, {"es-MX", false, 2},
                 {"", false, 2},   {"ES", false, 2}, {"es", true, 3}};
    for (const auto& s : steps) {
        tr.setLanguage(QString::fromUtf8(s.code));
        EXPECT_EQ(tr.of().spanish(), s.spanish) << s.code;
        EXPECT_EQ(refreshed.count(), s.refreshes) << s.code;
    }
}

TEST(ForegroundWatch, ResumesAtOnceWhenActiveAndOnEveryReturn) {
    // Starting active counts as one resume, made by the constructor. After that only a change into
    // active counts: active, inactive, active from hidden gives 2, while being told active again
    // when already active adds nothing.
    const struct {
        const char* name;
        Qt::ApplicationState initial;
        std::vector<Qt::ApplicationState> changes;
        int resumes;
    } cases[] = {
        {"starts active", Qt::ApplicationActive, {}, 1},
        {"starts hidden", Qt::ApplicationHidden, {}, 0},
        {"hidden then active twice",
         Qt::ApplicationHidden,
         {Qt::ApplicationActive, Qt::ApplicationInactive, Qt::ApplicationActive},
         2},
        {"other changes do nothing",
         Qt::ApplicationActive,
         {Qt::ApplicationActive, Qt::ApplicationInactive, Qt::ApplicationSuspended,
          Qt::ApplicationHidden},
         1},
    };
    for (const auto& c : cases) {
        // Declared before the watch, which holds a reference to it through the callback, so the
        // counter outlives the watch.
        int resumes = 0;
        ForegroundWatch watch(c.initial, [&resumes] { ++resumes; });
        for (Qt::ApplicationState s : c.changes)
            watch.stateChanged(s);
        EXPECT_EQ(resumes, c.resumes) << c.name;
    }
}

} // namespace
