#pragma once

#include "health/self_test.h"
#include "settings/strings.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// "Test this computer" as the screens show it: the button, the banner across the take-over and
// the last result with its date, in the language of `strings`.
class SelfTestView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::SelfTest* test READ test WRITE setTest NOTIFY changed)
    Q_PROPERTY(velmora::Strings strings READ strings WRITE setStrings NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // The take-over view with the banner is up.
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QString button READ button NOTIFY changed)
    Q_PROPERTY(QString banner READ banner NOTIFY changed)
    Q_PROPERTY(QString lastLine READ lastLine NOTIFY changed)

public:
    using QObject::QObject;

    SelfTest* test() const { return _test; }
    void setTest(SelfTest* test);
    Strings strings() const { return _strings; }
    void setStrings(const Strings& strings);

    bool running() const { return _test && _test->running(); }
    bool showing() const { return _test && _test->showing(); }
    QString button() const;
    QString banner() const;
    QString lastLine() const;

    Q_INVOKABLE void start();

Q_SIGNALS:
    void changed();

private:
    QPointer<SelfTest> _test;
    Strings _strings;
};

} // namespace velmora
