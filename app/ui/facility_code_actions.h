#pragma once

#include "settings/settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// What the facility card and its dialogs do with the code: show it, copy it, judge a typed one,
// join another facility and renew this one. It always shows the settings' current code.
class FacilityCodeActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::Settings* settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString displayCode READ displayCode NOTIFY changed)
    Q_PROPERTY(QString joinLink READ joinLink NOTIFY changed)

public:
    explicit FacilityCodeActions(QObject* parent = nullptr);

    Settings* settings() const { return _settings; }
    void setSettings(Settings* settings);

    // Empty while the device belongs to no facility.
    QString code() const;
    QString displayCode() const;
    QString joinLink() const;

    // The normal form of a typed code, or empty when it is not a whole code.
    Q_INVOKABLE QString normalize(const QString& text) const;
    Q_INVOKABLE QString displayOf(const QString& text) const;
    // True when the text is the code already in use: joining it needs no question.
    Q_INVOKABLE bool isCurrent(const QString& text) const;
    // The display form, dashes included, onto the clipboard.
    Q_INVOKABLE void copy() const;
    // After the user said yes: take the code and forget the old facility's devices and alarms.
    Q_INVOKABLE void join(const QString& text);
    Q_INVOKABLE void renew();

Q_SIGNALS:
    void changed();
    // A join or a renewal has taken effect (or was refused by the store).
    void codeTaken();

private:
    QCoro::Task<> _take(QString code);

    QPointer<Settings> _settings;
};

} // namespace velmora
