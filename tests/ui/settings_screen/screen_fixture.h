#pragma once

#include "history/alarm_history.h"
#include "mesh/mesh_relay_link.h"
#include "mesh/mesh_service.h"
#include "mesh/udp_transport.h"
#include "settings/settings.h"
#include "sounds/sound_library.h"
#include "sounds/sound_preview.h"

#include "manual_clock.h"
#include "run_task.h"
#include "scripted_host.h"

#include <QTemporaryDir>

#include <memory>

inline const QString kCodeA = QStringLiteral("35ER-FYBE-PQC9-1TVJ-QK92");
inline const QString kCodeB = QStringLiteral("7M2K-9QWX-4HZD-0RTP-B8NC");

class SilentOutput : public velmora::AlarmOutput {
public:
    QCoro::Task<> start(velmora::ActiveAlarm) override { co_return; }
    void silence() override {}
    void stop() override {}
};

// The services a settings screen is given, over a temporary data folder and a scripted host.
// Each transport the mesh makes is counted, so a test sees every restart.
struct ScreenServices {
    ScreenServices() {
        settings = runTask(velmora::Settings::load(dir.path(), QStringLiteral("en_US")));
        history = runTask(velmora::AlarmHistory::load(dir.path()));
        mesh = std::make_unique<velmora::MeshService>(
            *history, output, relay, *settings,
            [this] {
                ++transportsMade;
                return std::make_unique<velmora::UdpTransport>(
                    settings->port(), settings->extraTargets(),
                    [this]() -> const std::optional<velmora::FacilityKey>& {
                        return settings->facilityKey();
                    },
                    clock);
            },
            clock);
    }

    // Lets the host's last answers arrive, so no call is left waiting when the host goes.
    ~ScreenServices() { ScriptedHost::settle(); }

    // A configured device, as the settings screen (not the first run) finds it.
    void configure(const QString& code = kCodeA) {
        velmora::SettingsChange change;
        change.name = QStringLiteral("Ana");
        change.location = QStringLiteral("Room 12");
        change.code = code;
        runTask(settings->update(change));
    }

    // Another device of the facility says hello.
    void hearPeer(const QString& id) {
        velmora::Msg hello;
        hello.groupId = settings->facilityKey()->groupId();
        hello.senderId = id;
        hello.senderName = QStringLiteral("Bo");
        hello.senderLocation = QStringLiteral("Front desk");
        mesh->handle({hello, QStringLiteral("127.0.0.2"), false, clock.now()});
    }
    // That device raises an alarm.
    void hearAlarm(const QString& id) {
        velmora::Msg alarm;
        alarm.type = velmora::MsgType::alarm;
        alarm.groupId = settings->facilityKey()->groupId();
        alarm.senderId = id;
        alarm.senderName = QStringLiteral("Bo");
        alarm.senderLocation = QStringLiteral("Front desk");
        alarm.alarmId = id + QStringLiteral("-") + QString::number(clock.nowMs());
        alarm.originId = id;
        alarm.originName = alarm.senderName;
        alarm.originLocation = alarm.senderLocation;
        mesh->handle({alarm, QStringLiteral("127.0.0.2"), false, clock.now()});
    }

    QTemporaryDir dir;
    ScriptedHost host;
    ManualClock clock;
    SilentOutput output;
    velmora::OfflineRelayLink relay;
    std::unique_ptr<velmora::Settings> settings;
    std::unique_ptr<velmora::AlarmHistory> history;
    int transportsMade = 0;
    std::unique_ptr<velmora::MeshService> mesh;
    velmora::SoundLibrary library{dir.path()};
    velmora::SoundPreview preview{library, clock};
};
