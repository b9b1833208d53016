#pragma once

#include "settings/settings_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// What an administrator decides for every computer, read from provision.json: the good fields
// as a change of the settings ({hostname} expanded in the name and the location), the keys the
// person at the computer may not change, and when to apply it again.
struct Provision {
    SettingsChange change;
    QStringList locked; // keys of settings.json, in the file's order
    qint64 revision = 0;
    bool reapply = false;
    // One text a bad field, or one for a file that does not read; never holds the code.
    QStringList errors;
};

// The keys a provisioning file may set, which are also those it may lock.
const QStringList& provisionKeys();

// Reads the file's bytes; a bad field is left out of the change with an error text, and every
// good field stays.
Provision parseProvision(const QByteArray& bytes, const QString& hostname);
// The file at `path`, or nothing when there is none.
std::optional<Provision> readProvision(const QString& path, const QString& hostname);

// Whether start-up applies the file's fields: always on a device not configured yet; on one
// that is, only when the file asks to reapply a newer revision than the last one applied.
bool provisionApplies(const Provision& provision, bool configured,
                      std::optional<qint64> appliedRevision);

// What `sondrel --provision` prints: one line a field that would apply, the code only as
// present, never itself.
QStringList describeProvision(const Provision& provision);

// The revision last applied on this device, kept in the data folder ("provisioned.json").
std::optional<qint64> appliedProvisionRevision(const QString& folder);
// An error text when it cannot be written.
std::optional<QString> recordProvisionRevision(const QString& folder, qint64 revision);

} // namespace velmora
