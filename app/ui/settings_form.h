#pragma once

#include "history/alarm_history.h"
#include "mesh/mesh_service.h"
#include "settings/settings.h"
#include "settings/strings.h"
#include "sounds/sound_preview.h"
#include "ui/managed_keys.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// What the settings screen edits and the rules of saving it. The fields start from the settings
// of the moment the settings are given and are not refreshed from them afterwards, so a change
// made elsewhere never overwrites what the user is typing.
class SettingsForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::Settings* settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(velmora::MeshService* mesh READ mesh WRITE setMesh NOTIFY changed)
    Q_PROPERTY(velmora::SoundPreview* preview READ preview WRITE setPreview NOTIFY changed)
    Q_PROPERTY(bool firstRun READ firstRun WRITE setFirstRun NOTIFY changed)
    Q_PROPERTY(velmora::Strings strings READ strings WRITE setStrings NOTIFY changed)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool createNew READ createNew WRITE setCreateNew NOTIFY changed)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(QString targetsText READ targetsText WRITE setTargetsText NOTIFY changed)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY changed)
    Q_PROPERTY(bool autostart READ autostart NOTIFY changed)

    Q_PROPERTY(QString codeError READ codeError NOTIFY changed)
    Q_PROPERTY(QString portError READ portError NOTIFY changed)
    // Under an empty location or name field once a save was tried with it empty.
    Q_PROPERTY(QString locationError READ locationError NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString targetsError READ targetsError NOTIFY changed)
    // The autostart switch's title, after the platform this build is for.
    Q_PROPERTY(QString autostartTitle READ autostartTitle NOTIFY changed)
    Q_PROPERTY(bool hasFacility READ hasFacility NOTIFY changed)
    Q_PROPERTY(bool identityChanged READ identityChanged NOTIFY changed)
    Q_PROPERTY(bool networkChanged READ networkChanged NOTIFY changed)
    Q_PROPERTY(bool previewPlaying READ previewPlaying NOTIFY changed)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)
    Q_PROPERTY(bool drill READ drill NOTIFY changed)
    Q_PROPERTY(velmora::ManagedKeys managed READ managed NOTIFY changed)
    Q_PROPERTY(QString deviceId READ deviceId NOTIFY changed)
    Q_PROPERTY(velmora::AlarmHistory* history READ history NOTIFY changed)

    Q_PROPERTY(QString previewLocation READ previewLocation NOTIFY changed)
    Q_PROPERTY(bool previewLocationIsHint READ previewLocationIsHint NOTIFY changed)
    Q_PROPERTY(QString previewFrom READ previewFrom NOTIFY changed)
    Q_PROPERTY(bool previewFromIsHint READ previewFromIsHint NOTIFY changed)
    Q_PROPERTY(QString volumeTitle READ volumeTitle NOTIFY changed)
    Q_PROPERTY(QString volumeLabel READ volumeLabel NOTIFY changed)
    Q_PROPERTY(QString soundTileText READ soundTileText NOTIFY changed)
    Q_PROPERTY(QString facilitySummary READ facilitySummary NOTIFY changed)
    Q_PROPERTY(QString soundSummary READ soundSummary NOTIFY changed)
    Q_PROPERTY(QString computerSummary READ computerSummary NOTIFY changed)
    Q_PROPERTY(QString portSummary READ portSummary NOTIFY changed)

public:
    explicit SettingsForm(QObject* parent = nullptr);
    // Stops any preview: leaving the screen ends what it started.
    ~SettingsForm() override;

    Settings* settings() const { return _settings; }
    void setSettings(Settings* settings);
    MeshService* mesh() const { return _mesh; }
    void setMesh(MeshService* mesh);
    SoundPreview* preview() const { return _preview; }
    void setPreview(SoundPreview* preview);
    bool firstRun() const { return _firstRun; }
    void setFirstRun(bool firstRun);
    Strings strings() const { return _strings; }
    void setStrings(const Strings& strings);

    QString name() const { return _name; }
    void setName(const QString& name);
    QString location() const { return _location; }
    void setLocation(const QString& location);
    QString code() const { return _code; }
    void setCode(const QString& code);
    bool createNew() const { return _createNew; }
    // Switching the choice clears the code error; typing a code does not.
    void setCreateNew(bool createNew);
    QString portText() const { return _portText; }
    void setPortText(const QString& text);
    QString targetsText() const { return _targetsText; }
    void setTargetsText(const QString& text);
    double volume() const { return _volume; }
    // A slider position while it is dragged; nothing is saved.
    void setVolume(double volume);
    bool autostart() const { return _autostart; }

    QString codeError() const;
    QString portError() const;
    QString locationError() const;
    QString nameError() const;
    QString targetsError() const;
    QString autostartTitle() const;
    bool hasFacility() const;
    bool identityChanged() const;
    bool networkChanged() const;
    bool previewPlaying() const;
    // 0 for "en", 1 for "es", -1 for any other stored language.
    int languageIndex() const;
    bool drill() const;
    ManagedKeys managed() const;
    QString deviceId() const;
    AlarmHistory* history() const { return _mesh ? &_mesh->history() : nullptr; }

    QString previewLocation() const;
    bool previewLocationIsHint() const;
    QString previewFrom() const;
    bool previewFromIsHint() const;
    QString volumeTitle() const;
    QString volumeLabel() const;
    QString soundTileText() const;
    QString facilitySummary() const;
    QString soundSummary() const;
    QString computerSummary() const;
    QString portSummary() const;

    // Saves every field of the screen; `saveFinished` follows, whatever the outcome. Nothing is
    // saved while a field is marked: an empty location or name, a bad port or target, a code
    // that is not whole.
    Q_INVOKABLE void save();
    Q_INVOKABLE void chooseLanguage(const QString& language);
    Q_INVOKABLE void setDrill(bool drill);
    // The end of a slider drag: saves the volume once and lets the user hear it.
    Q_INVOKABLE void endVolumeDrag(double volume);
    // Plays the current sound at the slider's volume, or stops whatever preview plays.
    Q_INVOKABLE void testOrStop();
    Q_INVOKABLE void switchAutostart(bool enabled);
    Q_INVOKABLE void refreshPlatform();
    Q_INVOKABLE void quitApp();

Q_SIGNALS:
    void changed();
    // After a save outside the first run: the screen shows `saved` for 2 seconds.
    void saved();
    // The settings store refused the change or could not write it.
    void saveFailed(const QString& reason);
    void saveFinished();
    // A save was refused for the marked fields.
    void saveRefused();
    // The device is taking the facility code typed at set-up.
    void joinedFacility();

private:
    QCoro::Task<> _save();
    QCoro::Task<> _refreshPlatform();
    QCoro::Task<> _switchAutostart(bool enabled);
    QCoro::Task<> _endVolumeDrag(double volume);
    // Saves one change; a store that refuses it is reported through saveFailed.
    QCoro::Task<> _apply(SettingsChange change);
    void _takeFieldsOnce();
    void _playCurrent(double volume);

    QPointer<Settings> _settings;
    QPointer<MeshService> _mesh;
    QPointer<SoundPreview> _preview;
    bool _firstRun = false;
    Strings _strings;
    bool _fieldsTaken = false;

    QString _name;
    QString _location;
    QString _code;
    bool _createNew = true;
    bool _codeBad = false;
    bool _identityChecked = false;
    QString _portText;
    QString _targetsText;
    double _volume = 0.6;
    bool _autostart = false;
};

} // namespace velmora
