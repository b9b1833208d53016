#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

class Settings;

// What start-up made of the administrator's file, for the console's status.
struct ProvisionReport {
    bool present = false; // a file was there
    qint64 revision = 0;
    QStringList errors;
};

// Applies provision.json before the first screen: on a device not configured yet, or when the
// file asks to reapply a newer revision; then locks the keys it names. Each error goes to
// standard error as one line; every good field still applies.
QCoro::Task<ProvisionReport> provisionAtStart(Settings& settings, QString folder, QString file,
                                              QString hostname);

} // namespace velmora
