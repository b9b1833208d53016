#pragma once

#include "engine/binary_messenger.h"
#include "settings/provision_at_start.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace velmora {

class AlarmHistory;
class AppUpdate;
class HealthMonitor;
class SelfTest;
class MeshService;
class Settings;
class SoundPreview;

// The long-lived services, as the front end receives them at the end of the start-up.
struct AppServices {
    Settings& settings;
    AlarmHistory& history;
    MeshService& mesh;
    SoundPreview& preview;
    AppUpdate& update;
    HealthMonitor& health;
    SelfTest& selfTest;
    // Run when the app comes (back) to the foreground.
    std::function<QCoro::Task<>()> onResume;
    ProvisionReport provision;
};

// Where the app's online services are and whom it trusts on HTTPS. The shipped programs always
// take the build's; only test programs start the app against their own relay.
struct AppEndpoints {
    QUrl relayUrl;
    QSslConfiguration trust;

    static AppEndpoints ofThisBuild();
};

// Shows what the user sees (the root screen, or a console); false when it cannot.
using FrontEnd = std::function<bool(AppServices& services)>;

// The app's one entry: runs the start-up order, creating every service as a child of `owner`,
// then hands them to the front end. Completes with the front end's answer.
QCoro::Task<bool> appMain(QStringList arguments, BinaryMessenger& messenger, QObject& owner,
                          FrontEnd frontEnd, AppEndpoints endpoints = AppEndpoints::ofThisBuild());

} // namespace velmora
