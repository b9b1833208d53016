/*
 * Builds the picker's list afresh from the sound table, the stored choice and the current preview.
 * Choosing or toggling a sound changes only those services; their signals, forwarded as this
 * object's own, make QML read the list again.
 */
#include "ui/sound_picker_view.h"
#include "ui/watched_service.h"

#include "sounds/alarm_sound.h"

#include <QVariantMap>

namespace velmora {

SoundPickerView::~SoundPickerView() {
    if (_preview)
        _preview->stop();
}

void SoundPickerView::setSettings(Settings* settings) {
    if (rewatch(_settings, settings, &Settings::changed, this, &SoundPickerView::changed))
        Q_EMIT changed();
}

void SoundPickerView::setPreview(SoundPreview* preview) {
    if (rewatch(_preview, preview, &SoundPreview::playingChanged, this, &SoundPickerView::changed))
        Q_EMIT changed();
}

void SoundPickerView::setStrings(const Strings& strings) {
    if (_strings == strings)
        return;
    _strings = strings;
    Q_EMIT changed();
}

QVariantList SoundPickerView::groups() const {
    const QString chosen = _settings ? _settings->soundId() : QString();
    // Empty when nothing plays; an empty optional equals no id, so no row is then marked as
    // playing.
    const std::optional<QString> playing = _preview ? _preview->playing() : std::nullopt;
    QVariantList groups;
    // The order of this list is the order on screen. The whole table is scanned once per mood,
    // keeping table order within a group, and a mood without sounds still yields a group.
    for (const SoundMood mood : {SoundMood::urgent, SoundMood::steady, SoundMood::calm}) {
        QVariantList sounds;
        for (const AlarmSound& sound : kAlarmSounds()) {
            if (sound.mood != mood)
                continue;
            sounds.append(QVariantMap{{QStringLiteral("id"), sound.id},
                                      {QStringLiteral("name"), _strings.soundName(sound)},
                                      {QStringLiteral("chosen"), sound.id == chosen},
                                      {QStringLiteral("playing"), playing == sound.id}});
        }
        groups.append(QVariantMap{{QStringLiteral("label"), _strings.moodLabel(mood)},
                                  {QStringLiteral("blurb"), _strings.moodBlurb(mood)},
                                  {QStringLiteral("sounds"), sounds}});
    }
    return groups;
}

void SoundPickerView::choose(const QString& soundId) {
    if (!_settings)
        return;
    // Without a preview the choice is still saved, because only _play needs one. Choosing the
    // sound already playing calls play again and does not stop it.
    QCoro::connect(_settings->update({.soundId = soundId}), this, [](auto) {});
    _play(soundId);
}

void SoundPickerView::toggle(const QString& soundId) {
    if (_preview && _preview->playing() == soundId)
        _preview->stop();
    else
        _play(soundId);
}

void SoundPickerView::_play(const QString& soundId) {
    if (!_preview || !_settings)
        return;
    // Uses the stored volume, as the picker has no slider value of its own.
    QCoro::connect(_preview->play(soundId, _settings->volume()), this, [](auto) {});
}

} // namespace velmora
