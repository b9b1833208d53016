#pragma once

#include "mesh/mesh_service.h"
#include "settings/strings.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// What the alarm layer shows, recomputed on every change of the mesh.
class AlarmView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::MeshService* mesh READ mesh WRITE setMesh NOTIFY changed)
    Q_PROPERTY(velmora::Strings strings READ strings WRITE setStrings NOTIFY changed)
    Q_PROPERTY(Mode mode READ mode NOTIFY changed)
    Q_PROPERTY(QString alarmId READ alarmId NOTIFY changed)
    Q_PROPERTY(bool drill READ drill NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(QString place READ place NOTIFY changed)
    Q_PROPERTY(QString fromLine READ fromLine NOTIFY changed)
    Q_PROPERTY(QDateTime raisedAt READ raisedAt NOTIFY changed)
    Q_PROPERTY(QStringList otherLines READ otherLines NOTIFY changed)
    Q_PROPERTY(int acknowledged READ acknowledged NOTIFY changed)
    Q_PROPERTY(int expected READ expected NOTIFY changed)
    Q_PROPERTY(QString receivedText READ receivedText NOTIFY changed)
    Q_PROPERTY(QColor receivedColor READ receivedColor NOTIFY changed)
    Q_PROPERTY(QStringList ackNames READ ackNames NOTIFY changed)
    Q_PROPERTY(QStringList missingNames READ missingNames NOTIFY changed)
    // The acknowledgers, then the expected devices still missing: {name, acked, heading}.
    Q_PROPERTY(QVariantList ackRows READ ackRows NOTIFY changed)
    // What a screen reader says when an incoming alarm appears: headline, place and raiser.
    Q_PROPERTY(QString announcement READ announcement NOTIFY changed)
    // "Cleared by NAME at HH:MM" for 10 s after a clear ended an alarm here, else empty.
    Q_PROPERTY(QString clearedLine READ clearedLine NOTIFY changed)

public:
    // Hidden means no alarm to show, Incoming one raised on another device, Sent one raised here;
    // the mode also decides which actions are accepted.
    enum class Mode { Hidden, Incoming, Sent };
    Q_ENUM(Mode)

    using QObject::QObject;

    MeshService* mesh() const { return _mesh; }
    void setMesh(MeshService* mesh);
    Strings strings() const { return _strings; }
    void setStrings(const Strings& strings);

    Mode mode() const { return _mode; }
    QString alarmId() const { return _alarm.id; }
    bool drill() const { return _alarm.drill; }
    bool muted() const { return _alarm.muted; }
    // The place, or "?" when the raiser gave none.
    QString place() const;
    QString fromLine() const;
    // The raise time from the alarm's id, else when this device first heard it.
    QDateTime raisedAt() const;
    QStringList otherLines() const;
    int acknowledged() const { return _acknowledged; }
    int expected() const { return _expected; }
    QString receivedText() const;
    QColor receivedColor() const;
    QStringList ackNames() const { return _ackNames; }
    QStringList missingNames() const { return _missingNames; }
    QVariantList ackRows() const;
    QString announcement() const;
    QString clearedLine() const { return _clearedLine; }

    Q_INVOKABLE void muteHere();
    Q_INVOKABLE void clearAlarm();

Q_SIGNALS:
    void changed();

private:
    void _refresh();

    QPointer<MeshService> _mesh;
    Strings _strings;
    Mode _mode = Mode::Hidden;
    ActiveAlarm _alarm;
    QList<ActiveAlarm> _others;
    int _acknowledged = 0;
    int _expected = 0;
    QStringList _ackNames;
    QStringList _missingNames;
    QString _clearedLine;
};

} // namespace velmora
