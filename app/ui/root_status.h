#pragma once

#include "settings/settings.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// What the plain root screen states: this device's id and whether it is set up.
class RootStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the start-up")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString deviceIdLine READ deviceIdLine NOTIFY changed)
    Q_PROPERTY(QString stateLine READ stateLine NOTIFY changed)
    Q_PROPERTY(bool configured READ configured NOTIFY changed)

public:
    explicit RootStatus(Settings& settings, QObject* parent = nullptr);

    QString title() const;
    QString deviceIdLine() const;
    QString stateLine() const;
    bool configured() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<Settings> _settings;
};

} // namespace velmora
