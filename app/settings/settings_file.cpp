/*
 * Turns the bytes of settings.json into SettingsFields and back, and applies an update to such
 * fields. Reading is lenient: parseObject reduces unusable input to an empty object, and Reader
 * overwrites a field only when the value has the right type, so the defaults in SettingsFields
 * show through. Updates are strict instead: applySettingsChange returns a message at the first
 * broken bound.
 */
#include "settings/settings_file.h"

#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

// Keeps a byte order mark at the start of a text: it belongs to the text, not to the file.
QString textOf(const std::string& utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

// The text as it will come back from the file: a lone surrogate has no UTF-8 form.
QString storable(const QString& text) {
    return textOf(text.toStdString());
}

// Nothing for a float or a value outside Int: for int, 80.0 and 2147483648 are both refused. The
// unsigned case must come first, because is_number_integer is also true for unsigned values, and
// reading one above the int64 range as signed would change it.
template <typename Int> std::optional<Int> integerIn(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
            return static_cast<Int>(u);
    } else if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= std::numeric_limits<Int>::min() && i <= std::numeric_limits<Int>::max())
            return static_cast<Int>(i);
    }
    return std::nullopt;
}

// Holds only a reference, so the parsed object must outlive it; parseSettingsFile declares the
// object first.
class Reader {
public:
    explicit Reader(const Json& map) : _map(map) {}

    // Missing, null or of another type: nothing, so the field keeps its default.
    const Json* at(const char* key) const {
        auto it = _map.find(key);
        if (it == _map.end() || it->is_null())
            return nullptr;
        return &*it;
    }
    void text(const char* key, QString& field) const {
        if (const auto* v = at(key); v && v->is_string())
            field = textOf(v->get<std::string>());
    }
    void flag(const char* key, bool& field) const {
        if (const auto* v = at(key); v && v->is_boolean())
            field = v->get<bool>();
    }
    template <typename Int> void integer(const char* key, Int& field) const {
        if (const auto* v = at(key))
            if (auto i = integerIn<Int>(*v))
                field = *i;
    }

private:
    const Json& _map;
};

// Empty bytes, broken JSON and a valid top-level array all end as the empty object, so the caller
// needs no error path.
Json parseObject(const QByteArray& bytes) {
    if (bytes.size() > kMaxSettingsFileBytes)
        return Json::object();
    try {
        Json parsed = Json::parse(bytes.cbegin(), bytes.cend());
        if (parsed.is_object())
            return parsed;
    } catch (const Json::exception&) {
    }
    return Json::object();
}

} // namespace

// 0.1 becomes 0.3 and 2.0 becomes 1.0. NaN becomes 1.0 through the argument order: std::min
// returns its first argument when the comparison is false.
double clampVolume(double volume) {
    return std::max(kMinVolume, std::min(kMaxVolume, volume));
}

SettingsFields parseSettingsFile(const QByteArray& bytes, const QString& systemLocale) {
    const Json map = parseObject(bytes);
    const Reader in(map);
    SettingsFields f;

    // Not read through text(), so that a missing id stays unset; Settings::load makes a new id
    // only then.
    if (const auto* v = in.at("deviceId"); v && v->is_string())
        f.deviceId = textOf(v->get<std::string>());
    in.text("name", f.name);
    in.text("location", f.location);
    in.text("code", f.code);
    in.integer("port", f.port);
    in.flag("drill", f.drill);
    in.text("soundId", f.soundId);
    if (const auto* v = in.at("volume"); v && v->is_number())
        f.volume = clampVolume(v->get<double>());

    // The default has to be in place before the file's own value is read over it: a locale of
    // es_MX gives es, fr_FR gives en.
    f.language = systemLocale.toLower().startsWith(QStringLiteral("es")) ? QStringLiteral("es")
                                                                         : QStringLiteral("en");
    in.text("language", f.language);

    if (const auto* v = in.at("extraTargets"); v && v->is_array()) {
        for (const auto& item : *v)
            if (item.is_string())
                f.extraTargets.append(textOf(item.get<std::string>()));
    }
    in.flag("enabled", f.enabled);
    in.flag("scheduleOn", f.scheduleOn);
    in.integer("onAt", f.onAt);
    in.integer("offAt", f.offAt);
    if (const auto* v = in.at("days"); v && v->is_array()) {
        // Cleared only once an array is found, so a missing list keeps the default five days while
        // an empty one means none. Items are judged singly: [1, "x", 3] gives 1 and 3.
        f.days.clear();
        for (const auto& item : *v)
            if (auto day = integerIn<qint64>(item))
                f.days.append(*day);
    }
    in.integer("lastEdgeMs", f.lastEdgeMs);
    in.flag("sleepMode", f.sleepMode);
    return f;
}

QByteArray serializeSettingsFile(const SettingsFields& f) {
    Json targets = Json::array();
    for (const auto& t : f.extraTargets)
        targets.push_back(t.toStdString());
    Json days = Json::array();
    for (auto d : f.days)
        days.push_back(d);

    Json out = Json::object();
    // An unset id would be written as an empty text, which reads back as a set one.
    out["deviceId"] = f.deviceId.value_or(QString()).toStdString();
    out["name"] = f.name.toStdString();
    out["location"] = f.location.toStdString();
    out["code"] = f.code.toStdString();
    out["port"] = f.port;
    out["drill"] = f.drill;
    out["soundId"] = f.soundId.toStdString();
    out["volume"] = f.volume;
    out["language"] = f.language.toStdString();
    out["extraTargets"] = std::move(targets);
    out["enabled"] = f.enabled;
    out["scheduleOn"] = f.scheduleOn;
    out["onAt"] = f.onAt;
    out["offAt"] = f.offAt;
    out["days"] = std::move(days);
    out["lastEdgeMs"] = f.lastEdgeMs;
    out["sleepMode"] = f.sleepMode;
    return QByteArray::fromStdString(out.dump(2));
}

// Works on its own copy, so a return with a message drops the parts already applied and the
// caller's fields stay unchanged.
std::variant<SettingsFields, QString> applySettingsChange(SettingsFields f,
                                                          const SettingsChange& change) {
    if (change.name) {
        f.name = storable(change.name->trimmed());
        if (f.name.size() > kMaxNameLength)
            return QStringLiteral("The name is longer than %1 characters.").arg(kMaxNameLength);
    }
    if (change.location) {
        f.location = storable(change.location->trimmed());
        if (f.location.size() > kMaxNameLength)
            return QStringLiteral("The location is longer than %1 characters.").arg(kMaxNameLength);
    }
    if (change.port)
        f.port = *change.port;
    if (change.drill)
        f.drill = *change.drill;
    if (change.volume)
        f.volume = clampVolume(*change.volume);
    if (change.language) {
        f.language = storable(*change.language);
        if (f.language.size() > kMaxLanguageLength)
            return QStringLiteral("The language is longer than %1 characters.")
                .arg(kMaxLanguageLength);
    }
    if (change.extraTargets) {
        if (change.extraTargets->size() > kMaxTargets)
            return QStringLiteral("There are more than %1 extra targets.").arg(kMaxTargets);
        f.extraTargets.clear();
        for (const auto& target : *change.extraTargets) {
            // The list holds the targets accepted so far, so its size plus one is the position of
            // the bad one: after two good ones the message names target 3.
            if (target.size() > kMaxTargetLength)
                return QStringLiteral("Extra target %1 is longer than %2 characters.")
                    .arg(f.extraTargets.size() + 1)
                    .arg(kMaxTargetLength);
            f.extraTargets.append(storable(target));
        }
    }
    return f;
}

} // namespace velmora
