/*
 * Turns a list of locked setting names into a small value with one flag per setting, which QML
 * reads field by field. A new setting needs a member, a property and a line in of(); without that
 * line its flag stays false.
 */
#pragma once

#include <QStringList>
#include <QtQml/qqml.h>

namespace velmora {

// Which settings this computer's administrator decides (provision.json): screens show them and
// offer no change. `form.managed.port`.
class ManagedKeys {
    Q_GADGET
    QML_VALUE_TYPE(managedKeys)
    Q_PROPERTY(bool name MEMBER name CONSTANT)
    Q_PROPERTY(bool location MEMBER location CONSTANT)
    Q_PROPERTY(bool code MEMBER code CONSTANT)
    Q_PROPERTY(bool port MEMBER port CONSTANT)
    Q_PROPERTY(bool soundId MEMBER soundId CONSTANT)
    Q_PROPERTY(bool volume MEMBER volume CONSTANT)
    Q_PROPERTY(bool language MEMBER language CONSTANT)
    Q_PROPERTY(bool extraTargets MEMBER extraTargets CONSTANT)

public:
    // Matching is exact and case-sensitive: a list of "port" and "Volume" sets port alone. Names
    // without a flag are ignored, and an empty list leaves every flag false.
    static ManagedKeys of(const QStringList& locked) {
        ManagedKeys keys;
        keys.name = locked.contains(QLatin1String("name"));
        keys.location = locked.contains(QLatin1String("location"));
        keys.code = locked.contains(QLatin1String("code"));
        keys.port = locked.contains(QLatin1String("port"));
        keys.soundId = locked.contains(QLatin1String("soundId"));
        keys.volume = locked.contains(QLatin1String("volume"));
        keys.language = locked.contains(QLatin1String("language"));
        keys.extraTargets = locked.contains(QLatin1String("extraTargets"));
        return keys;
    }
    // Compares member by member, so a flag added later takes part by itself.
    bool operator==(const ManagedKeys&) const = default;

    bool name = false;
    bool location = false;
    bool code = false;
    bool port = false;
    bool soundId = false;
    bool volume = false;
    bool language = false;
    bool extraTargets = false;
};

} // namespace velmora
