#pragma once

#include "settings/settings.h"
#include "settings/strings.h"
#include "sounds/sound_preview.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// What the sound picker lists, recomputed whenever the settings or the playing preview change.
// A choice is saved at once; the screen keeps no choice of its own.
class SoundPickerView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::Settings* settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(velmora::SoundPreview* preview READ preview WRITE setPreview NOTIFY changed)
    Q_PROPERTY(velmora::Strings strings READ strings WRITE setStrings NOTIFY changed)
    // Each group: {label, blurb, sounds: [{id, name, chosen, playing}]}; urgent, steady, calm.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)

public:
    using QObject::QObject;
    // Leaving the picker silences what it started.
    ~SoundPickerView() override;

    Settings* settings() const { return _settings; }
    void setSettings(Settings* settings);
    SoundPreview* preview() const { return _preview; }
    void setPreview(SoundPreview* preview);
    Strings strings() const { return _strings; }
    void setStrings(const Strings& strings);

    QVariantList groups() const;

    // Saves the sound as the alarm sound and plays it, without waiting for the save.
    Q_INVOKABLE void choose(const QString& soundId);
    // Stops the sound if it is the one playing, else plays it in place of any other.
    Q_INVOKABLE void toggle(const QString& soundId);

Q_SIGNALS:
    void changed();

private:
    void _play(const QString& soundId);

    QPointer<Settings> _settings;
    QPointer<SoundPreview> _preview;
    Strings _strings;
};

} // namespace velmora
