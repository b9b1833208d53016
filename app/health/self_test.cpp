#include "health/self_test.h"

#include "core/native.h"
#include "health/health_texts.h"
#include "mesh/mesh_service.h"
#include "settings/settings.h"
#include "sounds/sound_library.h"

#include <cmath>

namespace velmora {

namespace {

// The speaker is back when it is as it was: the level to a percent, the mute exactly. A host
// without a speaker has nothing to give back but its window.
bool sameSpeaker(const std::optional<HostProbe>& before, const std::optional<HostProbe>& after) {
    const bool hadOne = before && before->speaker && before->speaker->present;
    if (!hadOne)
        return true;
    if (!after || !after->speaker || !after->speaker->present)
        return false;
    return std::fabs(before->speaker->volume - after->speaker->volume) < 0.01 &&
           before->speaker->muted == after->speaker->muted;
}

} // namespace

SelfTest::SelfTest(Settings& settings, MeshService& mesh, SoundLibrary& library, bool silent,
                   Clock& clock, QString folder, QObject* parent)
    : QObject(parent), _settings(settings), _mesh(mesh), _library(library), _silent(silent),
      _clock(clock), _folder(std::move(folder)), _last(loadSelfTest(_folder)) {
    connect(&_mesh, &MeshService::changed, this, &SelfTest::_watchAlarms);
}

SelfTest::~SelfTest() = default;

std::optional<QString> SelfTest::start() {
    if (running())
        return QStringLiteral("a self-test is already running");
    if (!_mesh.alarms().isEmpty())
        return QStringLiteral("an alarm is active");
    _phase = Phase::preparing;
    Q_EMIT changed();
    QCoro::connect(_run(++_generation), this, [] {});
    return std::nullopt;
}

// A real alarm takes the host over from the test at once: the test sends nothing more, so the
// alarm's own end gives back the speaker and the window as they were before the test.
void SelfTest::_watchAlarms() {
    if (!showing() || _mesh.alarms().isEmpty())
        return;
    ++_generation;
    _end.reset();
    _phase = Phase::idle;
    Q_EMIT changed();
}

QCoro::Task<> SelfTest::_run(quint64 generation) {
    const std::optional<HostProbe> before = co_await Native::healthProbe(0);
    if (generation != _generation)
        co_return;
    QString soundPath;
    if (!_silent) {
        const SoundFile file = co_await _library.ensure(_settings.soundId());
        if (generation != _generation)
            co_return;
        soundPath = file.path;
    }
    _before = before;
    _sound = !soundPath.isEmpty() && before && before->speaker && before->speaker->present;
    _screen = before && before->screen;
    _phase = Phase::showing;
    const bool spanish = _settings.language() == QLatin1String("es");
    co_await Native::alarmStart(soundPath, _settings.volume(), selfTestBanner(spanish), QString());
    if (generation != _generation)
        co_return;
    _end = _clock.after(kLength,
                        [this, generation] { QCoro::connect(_finish(generation), this, [] {}); });
}

QCoro::Task<> SelfTest::_finish(quint64 generation) {
    if (generation != _generation)
        co_return;
    _phase = Phase::finishing;
    Q_EMIT changed();
    co_await Native::alarmStop();
    const std::optional<HostProbe> after = co_await Native::healthProbe(0);
    if (generation != _generation)
        co_return;
    SelfTestRecord record{_clock.now(), _sound, _screen, sameSpeaker(_before, after)};
    // A record that cannot be written is still shown until the program ends.
    (void)saveSelfTest(_folder, record);
    _last = record;
    _phase = Phase::idle;
    Q_EMIT changed();
}

} // namespace velmora
