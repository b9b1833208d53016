#pragma once

#include "history/alarm_history.h"
#include "settings/strings.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The history list as shown, recomputed on every change of the store.
class HistoryView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::AlarmHistory* history READ history WRITE setHistory NOTIFY changed)
    Q_PROPERTY(velmora::Strings strings READ strings WRITE setStrings NOTIFY changed)
    // Each row: {drill, title, subtitle}, in the store's order (newest first).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    using QObject::QObject;

    AlarmHistory* history() const { return _history; }
    void setHistory(AlarmHistory* history);
    Strings strings() const { return _strings; }
    void setStrings(const Strings& strings);

    QVariantList rows() const;
    bool empty() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<AlarmHistory> _history;
    Strings _strings;
};

} // namespace velmora
