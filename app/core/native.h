#pragma once

#include "core/host_probe.h"
#include "core/push_state.h"
#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// The app's only door to the host, over the channel "sondrel/native". Every failure of the
// channel becomes an empty result; nothing here throws or logs.
class Native {
public:
    using Action = std::function<QCoro::Task<>()>;

    // Binds the channel to the messenger's app end; before that every call gets an empty result.
    static void attach(BinaryMessenger& messenger);

    static QCoro::Task<> alarmStart(QString soundPath, double volume, QString title, QString body);
    // Stops the alarm's sound and gives the speaker back; the alarm screen stays.
    static QCoro::Task<> alarmSilence();
    static QCoro::Task<> alarmStop();
    static QCoro::Task<> previewStart(QString soundPath, double volume);
    static QCoro::Task<> previewStop();
    static QCoro::Task<bool> getAutostart();
    static QCoro::Task<> setAutostart(bool enabled);
    static QCoro::Task<> quit();
    static QCoro::Task<std::optional<QString>> timeZone();
    static QCoro::Task<std::optional<PushState>> takePush();
    // The speaker, autostart and who holds `port` (0: nobody is asked about); nothing when the
    // host does not answer.
    static QCoro::Task<std::optional<HostProbe>> healthProbe(int port);

    static QString dataDir();

    // Handles the calls a host makes to the app ("push", "sleepWake"; others are ignored).
    static void listen(Action onPush, Action onSleepWake);

private:
    static QCoro::Task<std::optional<EncodableValue>> _call(std::string method,
                                                            EncodableValue arguments = {});
};

} // namespace velmora
