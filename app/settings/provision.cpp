/*
 * Turns an administrator's JSON text into a Provision and tells whether its fields should take
 * effect. Bytes go from readProvision, which bounds their size, to parseProvision, which hands
 * each key to a ProvisionReader; that stores a checked value or appends an error, so one bad key
 * does not stop the rest. Nothing here touches the settings: the caller asks provisionApplies,
 * applies the change itself and then calls recordProvisionRevision. The small file this writes is
 * what appliedProvisionRevision reads at a later start, to tell a new revision from one already
 * applied.
 */
#include "settings/provision.h"

#include "catalogue/sound_catalogue.h"
#include "core/atomic_file.h"
#include "security/facility_code.h"
#include "settings/target_address.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

// An administrator's file is small; anything larger is no provisioning file.
constexpr qint64 kMaxProvisionBytes = 1 << 20;
constexpr int kMaxPort = 65535;

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

// A name or a place: a text that is not blank once {hostname} is put in and it is trimmed.
std::optional<QString> placeText(const Json& value, const QString& hostname) {
    if (!value.is_string())
        return std::nullopt;
    QString text = qtext(value.get<std::string>());
    // The host name goes in before trimming and measuring, so the length limit counts the expanded
    // text, and "{hostname}" with an empty host name is refused as blank.
    text.replace(QStringLiteral("{hostname}"), hostname);
    text = text.trimmed();
    if (text.isEmpty() || text.size() > kMaxNameLength)
        return std::nullopt;
    return text;
}

class ProvisionReader {
public:
    // Keeps references to both arguments, so they must outlive the reader.
    ProvisionReader(Provision& provision, const QString& hostname)
        : _p(provision), _hostname(hostname) {}

    // Runs outside parseProvision's try block, so every get must stay behind a check of the
    // value's type: a get of the wrong type throws and would escape to the caller.
    void field(const std::string& key, const Json& value) {
        const QString name = qtext(key);
        if (key == "code") {
            // Checked, never echoed: the error names the key alone.
            if (value.is_string() && normalizeFacilityCode(qtext(value.get<std::string>())))
                _p.change.code = normalizeFacilityCode(qtext(value.get<std::string>()));
            else
                _bad(name, QStringLiteral("a facility code"));
        } else if (key == "name" || key == "location") {
            auto text = placeText(value, _hostname);
            if (!text)
                return _bad(name, QStringLiteral("a text that is not blank, at most %1 characters")
                                      .arg(kMaxNameLength));
            (key == "name" ? _p.change.name : _p.change.location) = *text;
        } else if (key == "language") {
            // No type check is needed first: a JSON value that is not a string compares unequal to
            // both texts and ends in the error.
            if (value == "es" || value == "en")
                _p.change.language = qtext(value.get<std::string>());
            else
                _bad(name, QStringLiteral("\"es\" or \"en\""));
        } else if (key == "port") {
            // 8080.0 is a floating-point value in JSON and is refused. An integer above INT64_MAX
            // turns negative in the conversion, so the lower bound catches it.
            if (value.is_number_integer() && value.get<qint64>() >= 1 &&
                value.get<qint64>() <= kMaxPort)
                _p.change.port = int(value.get<qint64>());
            else
                _bad(name, QStringLiteral("an integer from 1 to %1").arg(kMaxPort));
        } else if (key == "extraTargets") {
            _targets(name, value);
        } else if (key == "soundId") {
            // Getting an entry back does not prove the id is known; only an entry that carries the
            // very same id does.
            if (value.is_string() && catalogueEntry(qtext(value.get<std::string>())).id ==
                                         qtext(value.get<std::string>()))
                _p.change.soundId = qtext(value.get<std::string>());
            else
                _bad(name, QStringLiteral("the id of a built-in sound"));
        } else if (key == "volume") {
            if (value.is_number() && value.get<double>() >= kMinVolume &&
                value.get<double>() <= kMaxVolume)
                _p.change.volume = value.get<double>();
            else
                _bad(name,
                     QStringLiteral("a number from %1 to %2").arg(kMinVolume).arg(kMaxVolume));
        } else if (key == "locked") {
            _locked(name, value);
        } else if (key == "revision") {
            // The parser holds integers above INT64_MAX as unsigned. Without the second test
            // 9223372036854775808 would wrap to the lowest qint64 and never count as newer than an
            // applied revision. Negative revisions are accepted.
            if (value.is_number_integer() &&
                !(value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX)))
                _p.revision = value.get<qint64>();
            else
                _bad(name, QStringLiteral("an integer"));
        } else if (key == "reapply") {
            if (value.is_boolean())
                _p.reapply = value.get<bool>();
            else
                _bad(name, QStringLiteral("true or false"));
        } else {
            // Reported rather than skipped, so that a misspelt key shows up instead of silently
            // having no effect.
            _p.errors << QStringLiteral("unknown key \"%1\"").arg(name);
        }
    }

private:
    void _bad(const QString& key, const QString& expected) {
        _p.errors << QStringLiteral("\"%1\" must be %2").arg(key, expected);
    }

    // All or nothing: the list is built aside and stored only once each item has passed, so one
    // bad item leaves extraTargets unset. An empty list is valid and sets the targets to none,
    // which differs from leaving the key out.
    void _targets(const QString& key, const Json& value) {
        const QString expected =
            QStringLiteral("a list of at most %1 IPv4 addresses or host names").arg(kMaxTargets);
        if (!value.is_array() || value.size() > size_t(kMaxTargets))
            return _bad(key, expected);
        QStringList targets;
        for (const Json& item : value) {
            // An item that is not a string goes on as an empty text, so the address check below
            // rules on it too.
            const QString target =
                item.is_string() ? qtext(item.get<std::string>()).trimmed() : QString();
            if (!isTargetAddress(target))
                return _bad(key, expected);
            targets << target;
        }
        _p.change.extraTargets = targets;
    }

    // One unknown key refuses the whole list and leaves nothing locked. "locked", "revision" and
    // "reapply" count as unknown here, since provisionKeys does not hold them.
    void _locked(const QString& key, const Json& value) {
        const QString expected =
            QStringLiteral("a list of the keys %1").arg(provisionKeys().join(QStringLiteral(", ")));
        if (!value.is_array())
            return _bad(key, expected);
        QStringList locked;
        for (const Json& item : value) {
            if (!item.is_string() || !provisionKeys().contains(qtext(item.get<std::string>())))
                return _bad(key, expected);
            locked << qtext(item.get<std::string>());
        }
        // Walking the known keys instead of the given ones fixes the order and drops duplicates:
        // ["port", "name", "port"] is stored as name, port.
        for (const QString& known : provisionKeys())
            if (locked.contains(known))
                _p.locked << known;
    }

    Provision& _p;
    const QString& _hostname;
};

QString appliedPathIn(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("provisioned.json"));
}

} // namespace

// The order matters: it is the order of the stored locks and of the keys listed in the error text
// for "locked". A key added here also needs a branch in ProvisionReader::field, or it could be
// locked but not set.
const QStringList& provisionKeys() {
    static const QStringList keys{QStringLiteral("name"),     QStringLiteral("location"),
                                  QStringLiteral("code"),     QStringLiteral("port"),
                                  QStringLiteral("soundId"),  QStringLiteral("volume"),
                                  QStringLiteral("language"), QStringLiteral("extraTargets")};
    return keys;
}

Provision parseProvision(const QByteArray& bytes, const QString& hostname) {
    Provision provision;
    Json json;
    try {
        // Empty input throws as well. The exception's message can quote the text last read, which
        // might include the code, so the error is a fixed text instead.
        json = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const nlohmann::json::exception&) {
        provision.errors << QStringLiteral("not a JSON text");
        return provision;
    }
    if (!json.is_object()) {
        provision.errors << QStringLiteral("not a JSON object");
        return provision;
    }
    ProvisionReader reader(provision, hostname);
    // ordered_json keeps the keys in the order of the file, so the errors come out in that order
    // too.
    for (const auto& [key, value] : json.items())
        reader.field(key, value);
    return provision;
}

std::optional<Provision> readProvision(const QString& path, const QString& hostname) {
    QFile file(path);
    // Asked before opening, because a failed open alone would not tell a missing file, which is
    // normal, from one that exists but cannot be read, which is an error.
    if (!file.exists())
        return std::nullopt;
    Provision unreadable;
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable.errors << QStringLiteral("cannot be read: %1").arg(file.errorString());
        return unreadable;
    }
    // One byte beyond the limit is enough to detect a file that is too large without reading the
    // rest: 1048576 bytes pass, 1048577 do not. A failed read gives empty bytes, which
    // parseProvision reports as not being JSON.
    const QByteArray bytes = file.read(kMaxProvisionBytes + 1);
    if (bytes.size() > kMaxProvisionBytes) {
        unreadable.errors << QStringLiteral("larger than %1 bytes").arg(kMaxProvisionBytes);
        return unreadable;
    }
    return parseProvision(bytes, hostname);
}

// An unconfigured device ignores both reapply and the revision. On a configured one with revision
// 3 recorded, a file with reapply set applies at 4 but not at 3; with no record, any revision
// applies, even 0.
bool provisionApplies(const Provision& provision, bool configured,
                      std::optional<qint64> appliedRevision) {
    if (!configured)
        return true;
    return provision.reapply && (!appliedRevision || provision.revision > *appliedRevision);
}

QStringList describeProvision(const Provision& provision) {
    const SettingsChange& c = provision.change;
    QStringList lines;
    if (c.code)
        lines << QStringLiteral("code: a valid facility code");
    if (c.name)
        lines << QStringLiteral("name: ") + *c.name;
    if (c.location)
        lines << QStringLiteral("location: ") + *c.location;
    if (c.language)
        lines << QStringLiteral("language: ") + *c.language;
    if (c.port)
        lines << QStringLiteral("port: %1").arg(*c.port);
    // Tests that the list was given, not that it has items: an empty one still gets a line, as it
    // would clear the targets.
    if (c.extraTargets)
        lines << QStringLiteral("extraTargets: ") + c.extraTargets->join(QStringLiteral(", "));
    if (c.soundId)
        lines << QStringLiteral("soundId: ") + *c.soundId;
    if (c.volume)
        lines << QStringLiteral("volume: %1").arg(*c.volume);
    if (!provision.locked.isEmpty())
        lines << QStringLiteral("locked: ") + provision.locked.join(QStringLiteral(", "));
    // These two lines appear even when the file sets neither, showing the defaults 0 and false.
    lines << QStringLiteral("revision: %1").arg(provision.revision)
          << QStringLiteral("reapply: %1")
                 .arg(provision.reapply ? QStringLiteral("true") : QStringLiteral("false"));
    return lines;
}

// A missing, unreadable or malformed record all give nothing, which provisionApplies treats as no
// revision applied yet.
std::optional<qint64> appliedProvisionRevision(const QString& folder) {
    QFile file(appliedPathIn(folder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // With exceptions off, a text that does not parse gives a discarded value, which is not an
    // object and so fails the next test.
    const Json json = Json::parse(file.read(4096).toStdString(), nullptr, false);
    // contains must come before the index: on a const JSON object, operator[] with an absent key
    // is undefined behaviour.
    if (!json.is_object() || !json.contains("revision") || !json["revision"].is_number_integer())
        return std::nullopt;
    return json["revision"].get<qint64>();
}

std::optional<QString> recordProvisionRevision(const QString& folder, qint64 revision) {
    // The inner pair makes this an object, such as {"revision":7}, which is the shape
    // appliedProvisionRevision expects.
    const Json json{{"revision", revision}};
    return writeFileAtomically(appliedPathIn(folder), QByteArray::fromStdString(json.dump()));
}

} // namespace velmora
