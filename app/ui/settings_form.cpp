/*
 * Holds the text typed on the settings screen, judges it and writes it to Settings. Fields are
 * filled once from the first settings given; after that the setters change only the form, and
 * _save checks all fields together before it sends one change. Language, drill and volume skip
 * that check and go through _apply at once. Work that waits runs in coroutines started by plain
 * void methods, with outcomes reported by signals. One changed signal serves every property, and
 * changes in the settings, mesh and preview are forwarded to it.
 */
#include "ui/settings_form.h"
#include "ui/watched_service.h"

#include "core/native.h"
#include "mesh/mesh_service.h"
#include "security/facility_code.h"
#include "settings/settings.h"
#include "sounds/alarm_sound.h"
#include "sounds/sound_preview.h"
#include "ui/settings_rules.h"

#include <velmora/build_config.h>

#include <QGuiApplication>

#include <cmath>

namespace velmora {

namespace {

// Rounds because a plain cast would cut down: 0.29 * 100 is 28.999999999999996 as a double and
// would show as 28.
int percentOf(double volume) {
    return static_cast<int>(std::lround(volume * 100));
}

} // namespace

SettingsForm::SettingsForm(QObject* parent) : QObject(parent) {
    // A change made outside the program (the system's start-up list) shows on return.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    if (s == Qt::ApplicationActive)
                        refreshPlatform();
                });
    // Asks for the first autostart state; until the answer arrives autostart() is false.
    refreshPlatform();
}

SettingsForm::~SettingsForm() {
    // _preview is a QPointer, so a preview service destroyed before the form reads as null here.
    if (_preview)
        _preview->stop();
}

void SettingsForm::setSettings(Settings* settings) {
    if (!rewatch(_settings, settings, &Settings::changed, this, &SettingsForm::changed))
        return;
    _takeFieldsOnce();
    Q_EMIT changed();
}

void SettingsForm::setMesh(MeshService* mesh) {
    if (rewatch(_mesh, mesh, &MeshService::changed, this, &SettingsForm::changed))
        Q_EMIT changed();
}

void SettingsForm::setPreview(SoundPreview* preview) {
    if (rewatch(_preview, preview, &SoundPreview::playingChanged, this, &SettingsForm::changed))
        Q_EMIT changed();
}

void SettingsForm::setFirstRun(bool firstRun) {
    if (_firstRun == firstRun)
        return;
    _firstRun = firstRun;
    Q_EMIT changed();
}

void SettingsForm::setStrings(const Strings& strings) {
    if (_strings == strings)
        return;
    _strings = strings;
    Q_EMIT changed();
}

// Fills the fields once in the form's life. A null settings does not use up that one time, and a
// second settings object leaves the fields alone. Targets a and b become "a, b". The facility code
// is not filled in, so its field starts empty.
void SettingsForm::_takeFieldsOnce() {
    if (_fieldsTaken || !_settings)
        return;
    _fieldsTaken = true;
    _name = _settings->name();
    _location = _settings->location();
    _portText = QString::number(_settings->port());
    _targetsText = _settings->extraTargets().join(QStringLiteral(", "));
    _volume = _settings->volume();
}

void SettingsForm::setName(const QString& name) {
    // Equal values end here without a signal; otherwise a two-way binding would trigger a needless
    // re-read of every property.
    if (_name == name)
        return;
    _name = name;
    Q_EMIT changed();
}

void SettingsForm::setLocation(const QString& location) {
    if (_location == location)
        return;
    _location = location;
    Q_EMIT changed();
}

void SettingsForm::setCode(const QString& code) {
    if (_code == code)
        return;
    _code = code;
    Q_EMIT changed();
}

// Signals even when the choice stays the same, since the code error may have just been cleared.
void SettingsForm::setCreateNew(bool createNew) {
    _createNew = createNew;
    _codeBad = false;
    Q_EMIT changed();
}

void SettingsForm::setPortText(const QString& text) {
    if (_portText == text)
        return;
    _portText = text;
    Q_EMIT changed();
}

void SettingsForm::setTargetsText(const QString& text) {
    if (_targetsText == text)
        return;
    _targetsText = text;
    Q_EMIT changed();
}

void SettingsForm::setVolume(double volume) {
    if (_volume == volume)
        return;
    _volume = volume;
    Q_EMIT changed();
}

// Reports the verdict of the last save and does not judge the text being typed, so a half-typed
// code is not marked. portError and targetsError, in contrast, judge the present text on each
// read.
QString SettingsForm::codeError() const {
    return _codeBad ? _strings.facilityCodeBad() : QString();
}

QString SettingsForm::portError() const {
    return typedPort(_portText) ? QString() : _strings.portBad();
}

// Silent until _save sets _identityChecked, which is never reset. From then on it follows the
// field: typing a location clears the error, and emptying it or leaving only spaces brings it
// back.
QString SettingsForm::locationError() const {
    return _identityChecked && _location.trimmed().isEmpty() ? _strings.locationMissing()
                                                             : QString();
}

QString SettingsForm::nameError() const {
    return _identityChecked && _name.trimmed().isEmpty() ? _strings.nameMissing() : QString();
}

QString SettingsForm::targetsError() const {
    const QStringList bad = badTargets(typedTargets(_targetsText));
    return bad.isEmpty() ? QString() : _strings.targetsBad(bad.join(QStringLiteral(", ")));
}

QString SettingsForm::autostartTitle() const {
    const auto platform = build::kPlatformId;
    // A prefix test, so an id such as "darwin" does not match although it contains "win".
    return platform.starts_with("win") ? _strings.startWindows() : _strings.startWithComputer();
}

bool SettingsForm::hasFacility() const {
    return _settings && _settings->facilityKey().has_value();
}

// Only the typed side is trimmed: "Desk 4 " typed over a stored "Desk 4" is no change.
bool SettingsForm::identityChanged() const {
    return _settings &&
           (_name.trimmed() != _settings->name() || _location.trimmed() != _settings->location());
}

bool SettingsForm::networkChanged() const {
    if (!_settings)
        return false;
    // A port text that typedPort rejects falls back to the stored port and so counts as unchanged;
    // portError marks it instead.
    const int port = typedPort(_portText).value_or(_settings->port());
    return port != _settings->port() ||
           typedTargets(_targetsText).join(u',') != _settings->extraTargets().join(u',');
}

bool SettingsForm::previewPlaying() const {
    return _preview && _preview->playing().has_value();
}

int SettingsForm::languageIndex() const {
    const QString language = _settings ? _settings->language() : QString();
    if (language == u"en")
        return 0;
    if (language == u"es")
        return 1;
    // Also the answer without settings, when the language reads as empty.
    return -1;
}

ManagedKeys SettingsForm::managed() const {
    return ManagedKeys::of(_settings ? _settings->locked() : QStringList());
}

bool SettingsForm::drill() const {
    return _settings && _settings->drill();
}

QString SettingsForm::deviceId() const {
    return _settings ? _settings->deviceId() : QString();
}

// Built from the typed field and not from the saved setting, so the preview follows each
// keystroke. A field of spaces counts as empty and gives the hint text.
QString SettingsForm::previewLocation() const {
    return previewLocationIsHint() ? _strings.previewNoLocation() : _location.trimmed();
}

bool SettingsForm::previewLocationIsHint() const {
    return _location.trimmed().isEmpty();
}

QString SettingsForm::previewFrom() const {
    return _strings.from(previewFromIsHint() ? _strings.previewNoName() : _name.trimmed());
}

bool SettingsForm::previewFromIsHint() const {
    return _name.trimmed().isEmpty();
}

QString SettingsForm::volumeTitle() const {
    return _strings.volume() + QStringLiteral(": ") + volumeLabel();
}

QString SettingsForm::volumeLabel() const {
    return QString::number(percentOf(_volume)) + u'%';
}

QString SettingsForm::soundTileText() const {
    const AlarmSound& sound = soundById(_settings ? _settings->soundId() : QString());
    return _strings.soundName(sound) + QStringLiteral(", ") + _strings.moodLabel(sound.mood) +
           u'\n' + _strings.alarmSoundSub();
}

// One reachable device of either kind is enough for the counts to show; without a mesh both are 0
// and the waiting text appears.
QString SettingsForm::facilitySummary() const {
    const int lan = _mesh ? static_cast<int>(_mesh->onlinePeers().size()) : 0;
    const int remote = _mesh ? _mesh->remoteReachable() : 0;
    return lan > 0 || remote > 0 ? _strings.network(lan, remote) : _strings.waiting();
}

// Uses the saved volume, while volumeLabel uses the slider's: dragging from 60% to 80% leaves 60%
// here until the volume is stored.
QString SettingsForm::soundSummary() const {
    if (!_settings)
        return {};
    return _strings.soundSummary(_strings.soundName(soundById(_settings->soundId())),
                                 percentOf(_settings->volume()), _settings->drill());
}

QString SettingsForm::computerSummary() const {
    return _autostart ? _strings.summaryAutostartOn() : _strings.summaryAutostartOff();
}

QString SettingsForm::portSummary() const {
    return _settings ? _strings.portSummary(_settings->port()) : QString();
}

// Returns to QML without a result; signals carry the outcome. Passing this guards only the
// callback, not the coroutine, so _save has to check for itself that the form still exists after
// waiting.
void SettingsForm::save() {
    QCoro::connect(_save(), this, [] {});
}

QCoro::Task<> SettingsForm::_save() {
    // Turns null if the form is destroyed during the wait, when this would be left dangling.
    const QPointer<SettingsForm> self(this);
    if (!_settings) {
        Q_EMIT saveFinished();
        co_return;
    }
    Settings& settings = *_settings;
    const std::optional<int> port = typedPort(_portText);
    const QStringList targets = typedTargets(_targetsText);
    // Every refusal shows under its field; nothing is saved while one does.
    _identityChecked = true;
    const bool joining = !settings.facilityKey() && !_createNew;
    std::optional<QString> code;
    // With a facility already set, code stays empty and the change carries none. Otherwise a typed
    // code that cannot be normalised leaves code empty and sets _codeBad. A new code is made on
    // each attempt, so one made for a refused save is dropped.
    if (!settings.facilityKey()) {
        code = _createNew ? std::optional(newFacilityCode()) : normalizeFacilityCode(_code);
        _codeBad = !code;
    }
    // Relies on _identityChecked being set above; before that the location and name errors are
    // empty for any text. The port test also protects the dereference of port below.
    if (!locationError().isEmpty() || !nameError().isEmpty() || !port ||
        !targetsError().isEmpty() || _codeBad) {
        // Sent before saveRefused, so the errors can already be read when the screen reacts to the
        // refusal.
        Q_EMIT changed();
        Q_EMIT saveRefused();
        Q_EMIT saveFinished();
        co_return;
    }
    SettingsChange change{
        .name = _name, .location = _location, .port = *port, .extraTargets = targets};
    change.code = code;
    // Told first: a completed set-up replaces this screen while the change is announced.
    if (joining)
        Q_EMIT joinedFacility();
    // The mesh follows a changed port, target list or facility by itself.
    const std::optional<QString> failure = co_await settings.update(change);
    // The form may be gone by now; nothing of it may be touched, and no further signal is sent.
    if (!self)
        co_return;
    Q_EMIT changed();
    // A value in failure is the reason for it. Success in the first run sends saveFinished without
    // saved.
    if (failure)
        Q_EMIT saveFailed(_strings.notSaved(*failure));
    else if (!_firstRun)
        Q_EMIT saved();
    Q_EMIT saveFinished();
}

void SettingsForm::chooseLanguage(const QString& language) {
    QCoro::connect(_apply({.language = language}), this, [] {});
}

void SettingsForm::setDrill(bool drill) {
    QCoro::connect(_apply({.drill = drill}), this, [] {});
}

// Takes a change with just the fields to be stored, past the checks of _save, so half-typed text
// elsewhere on the screen does not block it. Without settings it does nothing.
QCoro::Task<> SettingsForm::_apply(SettingsChange change) {
    const QPointer<SettingsForm> self(this);
    if (!_settings)
        co_return;
    const std::optional<QString> failure = co_await _settings->update(std::move(change));
    if (failure && self)
        Q_EMIT saveFailed(_strings.notSaved(*failure));
}

void SettingsForm::endVolumeDrag(double volume) {
    QCoro::connect(_endVolumeDrag(volume), this, [] {});
}

QCoro::Task<> SettingsForm::_endVolumeDrag(double volume) {
    const QPointer<SettingsForm> self(this);
    // Done before the wait, so the label shows the final position at once.
    setVolume(volume);
    // Built before the co_await: g++ 12 destroys a braced argument inside one twice.
    SettingsChange change{.volume = volume};
    co_await _apply(std::move(change));
    // Plays after a refused save too, because _apply reports the failure and returns normally. The
    // volume of this drag is passed on, so moving the slider during the wait does not alter it.
    if (self)
        _playCurrent(volume);
}

void SettingsForm::testOrStop() {
    if (!_preview)
        return;
    if (previewPlaying())
        _preview->stop();
    else
        _playCurrent(_volume);
}

void SettingsForm::_playCurrent(double volume) {
    // The result of play is dropped; the playing state comes back through playingChanged.
    if (_preview && _settings)
        QCoro::connect(_preview->play(_settings->soundId(), volume), this, [](auto) {});
}

void SettingsForm::switchAutostart(bool enabled) {
    QCoro::connect(_switchAutostart(enabled), this, [] {});
}

QCoro::Task<> SettingsForm::_switchAutostart(bool enabled) {
    const QPointer<SettingsForm> self(this);
    co_await Native::setAutostart(enabled);
    // Reads the state back from the system instead of assuming that the request took effect.
    if (self)
        co_await _refreshPlatform();
}

void SettingsForm::refreshPlatform() {
    QCoro::connect(_refreshPlatform(), this, [] {});
}

QCoro::Task<> SettingsForm::_refreshPlatform() {
    const QPointer<SettingsForm> self(this);
    const bool on = co_await Native::getAutostart();
    if (!self)
        co_return;
    _autostart = on;
    // Signals even when the value is the same, so a switch the user has flipped is told to read
    // the real state again.
    Q_EMIT changed();
}

void SettingsForm::quitApp() {
    QCoro::connect(Native::quit(), this, [] {});
}

} // namespace velmora
