#pragma once

#include "history/alarm_history.h"
#include "mesh/mesh_service.h"
#include "settings/settings.h"
#include "settings/strings.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// What the home screen shows, recomputed on every change of the mesh or the settings. The rows
// are handed on only when they differ: the mesh reports every second, and with a thousand peers
// rebuilding the list each time kept the window busy for a good part of every second.
class HomeView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::MeshService* mesh READ mesh WRITE setMesh NOTIFY changed)
    Q_PROPERTY(velmora::Settings* settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(velmora::Strings strings READ strings WRITE setStrings NOTIFY changed)
    Q_PROPERTY(QString deviceLine READ deviceLine NOTIFY changed)
    Q_PROPERTY(QColor bannerColor READ bannerColor NOTIFY changed)
    Q_PROPERTY(QString bannerIcon READ bannerIcon NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(bool clockWarning READ clockWarning NOTIFY changed)
    // Each row: {icon, iconColor, title, subtitle}; online peers first, then relay devices.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY changed)
    Q_PROPERTY(velmora::AlarmHistory* history READ history NOTIFY changed)

public:
    using QObject::QObject;

    MeshService* mesh() const { return _mesh; }
    void setMesh(MeshService* mesh);
    Settings* settings() const { return _settings; }
    void setSettings(Settings* settings);
    Strings strings() const { return _strings; }
    void setStrings(const Strings& strings);

    QString deviceLine() const;
    QColor bannerColor() const;
    QString bannerIcon() const;
    QString bannerText() const;
    bool clockWarning() const;
    QVariantList rows() const { return _rows; }
    QString buttonLabel() const;
    QColor buttonColor() const;
    AlarmHistory* history() const;

    // The hold button's action.
    Q_INVOKABLE void raiseAlarm();

Q_SIGNALS:
    void changed();
    void rowsChanged();

private:
    void _refresh();
    int _remote() const;
    bool _drill() const;

    QPointer<MeshService> _mesh;
    QPointer<Settings> _settings;
    Strings _strings;
    QVariantList _rows;
    int _lan = 0; // online peers
};

} // namespace velmora
