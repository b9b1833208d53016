#pragma once

#include "core/host_probe.h"
#include "core/timer_clock.h"
#include "health/self_test_record.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class MeshService;
class Settings;
class SoundLibrary;

// "Test this computer": the chosen alarm sound at the set volume and the take-over for 3 s,
// then everything given back exactly as at an alarm's end. Nothing goes to the mesh or the
// relay. A real alarm during the test ends it at once and keeps the host as it took it; the
// test then leaves no record. The last record lives in the data folder.
class SelfTest : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY changed)
public:
    static constexpr std::chrono::seconds kLength{3};

    SelfTest(Settings& settings, MeshService& mesh, SoundLibrary& library, bool silent,
             Clock& clock, QString folder, QObject* parent = nullptr);
    ~SelfTest() override;

    // Starts a test; why not (in English) while one runs or an alarm is active here.
    std::optional<QString> start();
    // From the start until the result is kept or a real alarm ended the test.
    bool running() const { return _phase != Phase::idle; }
    // The take-over is on: from the start until the give-back is asked for.
    bool showing() const { return _phase == Phase::preparing || _phase == Phase::showing; }
    const std::optional<SelfTestRecord>& last() const { return _last; }

Q_SIGNALS:
    void changed();

private:
    enum class Phase { idle, preparing, showing, finishing };

    QCoro::Task<> _run(quint64 generation);
    QCoro::Task<> _finish(quint64 generation);
    void _watchAlarms();

    Settings& _settings;
    MeshService& _mesh;
    SoundLibrary& _library;
    const bool _silent;
    Clock& _clock;
    const QString _folder;

    Phase _phase = Phase::idle;
    quint64 _generation = 0;
    std::optional<HostProbe> _before;
    bool _sound = false;
    bool _screen = false;
    std::unique_ptr<PendingTimer> _end;
    std::optional<SelfTestRecord> _last;
};

} // namespace velmora
