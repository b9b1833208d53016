#pragma once

#include "settings/strings.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The texts in force for every screen of one engine. English until the root sets a language;
// readers of `of` are refreshed only when the language really changes.
class Tr : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(velmora::Strings of READ of NOTIFY ofChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)

public:
    using QObject::QObject;

    Strings of() const { return _strings; }
    QString language() const { return _language; }
    void setLanguage(const QString& code);

Q_SIGNALS:
    void ofChanged();
    void languageChanged();

private:
    QString _language;
    Strings _strings;
};

} // namespace velmora
