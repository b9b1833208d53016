/*
 * Gives screen tests a configured device that touches neither network nor speaker, and finds items
 * in the windows they open. UiDevice loads settings, history and sounds from one temporary
 * directory and wires them to a mesh with a stub relay, a stub output and a hand-driven clock.
 * Tests then play other devices by handing messages straight to the mesh, and use the lookup
 * helpers to see what the screens made of them.
 */
#pragma once

#include "history/alarm_history.h"
#include "mesh/mesh_relay_link.h"
#include "mesh/mesh_service.h"
#include "settings/settings.h"
#include "sounds/sound_library.h"
#include "sounds/sound_preview.h"

#include "manual_clock.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// The relay as the screens see it: a list of devices the test sets.
class ListedRelay : public velmora::MeshRelayLink {
public:
    void forward(const velmora::Msg&, const std::optional<QString>&) override {}
    void seen(velmora::MsgType, const QString&) override {}
    QList<velmora::RemoteDevice> devices() const override { return known; }

    // Returned as it stands by devices(), so a change here shows at the next call.
    QList<velmora::RemoteDevice> known;
};

class SilentOutput : public velmora::AlarmOutput {
public:
    // Completes at once, so whoever awaits the start of an alarm is not held up.
    QCoro::Task<> start(velmora::ActiveAlarm) override { co_return; }
    void silence() override {}
    void stop() override {}
};

// A configured device whose mesh is never started: no socket, messages handed in by the test.
struct UiDevice {
    explicit UiDevice(const QString& language = QStringLiteral("en"),
                      const QString& name = QStringLiteral("Ana"),
                      const QString& location = QStringLiteral("Room 12")) {
        settings = runTask(velmora::Settings::load(dir.path(), QStringLiteral("en_US")));
        // The settings are filled in before the history and mesh are made, so the mesh is built on
        // a device that already has its name, location, code and language.
        velmora::SettingsChange change;
        change.name = name;
        change.location = location;
        change.code = QStringLiteral("7K3MQ9X2HB4TD8RW6PZN");
        change.language = language;
        (void)runTask(settings->update(change));
        history = runTask(velmora::AlarmHistory::load(dir.path()));
        // The transport factory returns an empty pointer, as the mesh is never started. The mesh
        // is given the same clock that stamps the messages below.
        mesh = std::make_unique<velmora::MeshService>(
            *history, output, relay, *settings,
            [] { return std::unique_ptr<velmora::MeshTransport>(); }, clock);
        library = std::make_unique<velmora::SoundLibrary>(dir.path());
        preview = std::make_unique<velmora::SoundPreview>(*library, clock);
    }

    // Uses this device's own group id, so the message comes from its group. It needs a facility
    // key in the settings, as the key is dereferenced without a check.
    velmora::Msg message(velmora::MsgType type, const QString& from, const QString& name) const {
        velmora::Msg msg;
        msg.type = type;
        msg.groupId = settings->facilityKey()->groupId();
        msg.senderId = from;
        msg.senderName = name;
        msg.senderLocation = QStringLiteral("Place of ") + name;
        return msg;
    }
    // Takes the place of the network: the message goes in directly, stamped with the current test
    // clock. The address is the same for every sender, so only the sender id tells them apart.
    void hand(const velmora::Msg& msg) {
        mesh->handle({msg, QStringLiteral("198.18.0.9"), false, clock.now()});
    }
    void hello(const QString& from, const QString& name) {
        hand(message(velmora::MsgType::hello, from, name));
    }
    // An alarm raised elsewhere `agoMs` before now; returns its id.
    QString alarmFrom(const QString& from, const QString& name, const QString& location,
                      bool drill = false, qint64 agoMs = 0) {
        velmora::Msg msg = message(velmora::MsgType::alarm, from, name);
        // Sender id, a dash and the raise time in ms: with the clock at 10'000, "bo" and agoMs
        // 3'000 give "bo-7000". Only the id is aged; the message still arrives now. Two alarms
        // from one sender need different times, or they get the same id.
        const QString id = from + QLatin1Char('-') + QString::number(clock.nowMs() - agoMs);
        msg.alarmId = id;
        msg.originId = from;
        msg.originName = name;
        msg.originLocation = location;
        msg.drill = drill;
        hand(msg);
        return id;
    }
    // The alarm id has to be one the mesh knows, such as the value alarmFrom() returned.
    void ack(const QString& from, const QString& name, const QString& alarmId) {
        velmora::Msg msg = message(velmora::MsgType::ack, from, name);
        msg.alarmId = alarmId;
        hand(msg);
    }
    void update(velmora::SettingsChange change) { (void)runTask(settings->update(change)); }

    // The order of these members matters: they are destroyed in reverse, so the preview goes
    // before the library, the mesh before the relay, output, history and settings it was given,
    // and the directory and clock last.
    ManualClock clock;
    QTemporaryDir dir;
    std::unique_ptr<velmora::Settings> settings;
    std::unique_ptr<velmora::AlarmHistory> history;
    SilentOutput output;
    ListedRelay relay;
    std::unique_ptr<velmora::MeshService> mesh;
    std::unique_ptr<velmora::SoundLibrary> library;
    std::unique_ptr<velmora::SoundPreview> preview;
};

// The first item of that name in the visual tree under `root` (made by repeaters and loaders
// too), or nullptr. Items waiting for deletion are passed over.
inline QQuickItem* findItem(QQuickItem* root, const QString& objectName) {
    // Carries out pending deleteLater calls for all objects, so pointers a test took earlier to
    // such items are no longer valid after a lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (root->objectName() == objectName)
        return root;
    // Searches depth first: a match deep inside an earlier child wins over a later sibling, so
    // names should be unique below the root.
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

// Found by QObject children too, for objects that are not items (loaders' insides, views).
inline QObject* named(QQuickWindow& window, const QString& objectName) {
    // The visual tree comes first, so an item wins over a plain object of the same name. The
    // result is nullptr when neither search finds one.
    if (QQuickItem* item = findItem(window.contentItem(), objectName))
        return item;
    return window.findChild<QObject*>(objectName);
}

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
