/*
 * Converts the alarm history between a JSON array and a list of entries, keeping the order both
 * ways. Reading is lenient: input that is not an array gives an empty list, and an element that
 * cannot be used is dropped without harming its neighbours. The writer uses the same keys that
 * entryIn looks up, so a key must change on both sides together.
 */
#include "history/history_file.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

namespace velmora {

namespace {

using Json = nlohmann::ordered_json;

// The value must be a string, as get_ref throws on any other type; callers check first.
QString textOf(const Json& v) {
    return QString::fromStdString(v.get_ref<const std::string&>());
}

// Only a JSON integer is a time; a real such as 1.5e12 is not.
std::optional<QDateTime> timeIn(const Json& v) {
    qint64 ms = 0;
    // The parser stores 5 as unsigned and -5 as signed. The unsigned test comes first because
    // is_number_integer accepts both, and the limit check keeps a value above the signed maximum
    // from turning negative in the cast.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        ms = static_cast<qint64>(u);
    } else if (v.is_number_integer()) {
        ms = v.get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    // Far ends of the range have no local time; such a value cannot be shown.
    QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

const Json* memberOf(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString textOrEmpty(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    return v && v->is_string() ? textOf(*v) : QString();
}

// Only a real JSON true counts; 1 and "true" read as false.
bool isTrue(const Json& object, const char* key) {
    const Json* v = memberOf(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<HistoryEntry> entryIn(const Json& element) {
    if (!element.is_object())
        return std::nullopt;
    const Json* id = memberOf(element, "id");
    const Json* at = memberOf(element, "at");
    if (!id || !id->is_string() || !at)
        return std::nullopt;
    auto time = timeIn(*at);
    if (!time)
        return std::nullopt;

    HistoryEntry e;
    e.id = textOf(*id);
    e.at = *time;
    e.from = textOrEmpty(element, "from");
    e.location = textOrEmpty(element, "location");
    e.drill = isTrue(element, "drill");
    e.mine = isTrue(element, "mine");

    // Missing or null means no acknowledgements, while any other non-array rejects the whole
    // entry. Inside the array, items that are not text are skipped: ["A", 3, "B"] gives A and B.
    if (const Json* acks = memberOf(element, "acks"); acks && !acks->is_null()) {
        if (!acks->is_array())
            return std::nullopt;
        for (const auto& name : *acks)
            if (name.is_string())
                e.acks.append(textOf(name));
    }
    // An unusable time leaves the field unset and keeps the entry, unlike a clearedBy of the wrong
    // type below, which rejects it.
    if (const Json* clearedAt = memberOf(element, "clearedAt"))
        e.clearedAt = timeIn(*clearedAt);
    if (const Json* clearedBy = memberOf(element, "clearedBy");
        clearedBy && !clearedBy->is_null()) {
        if (!clearedBy->is_string())
            return std::nullopt;
        e.clearedBy = textOf(*clearedBy);
    }
    return e;
}

} // namespace

QList<HistoryEntry> parseHistoryFile(const QByteArray& bytes) {
    QList<HistoryEntry> entries;
    // The last argument turns exceptions off: malformed or empty input yields a discarded value,
    // which fails the array test below.
    const Json parsed = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (!parsed.is_array())
        return entries;
    for (const auto& element : parsed)
        if (auto entry = entryIn(element))
            entries.append(std::move(*entry));
    return entries;
}

QByteArray serializeHistoryFile(const QList<HistoryEntry>& entries) {
    Json out = Json::array();
    for (const auto& e : entries) {
        Json acks = Json::array();
        for (const auto& name : e.acks)
            acks.push_back(name.toStdString());

        Json object = Json::object();
        object["id"] = e.id.toStdString();
        // Milliseconds since the epoch name the same instant in every time zone, so a later change
        // of zone does not shift the alarm.
        object["at"] = e.at.toMSecsSinceEpoch();
        object["from"] = e.from.toStdString();
        object["location"] = e.location.toStdString();
        object["drill"] = e.drill;
        object["mine"] = e.mine;
        object["acks"] = std::move(acks);
        // Unset fields are left out, not written as null, and read back as unset.
        if (e.clearedAt)
            object["clearedAt"] = e.clearedAt->toMSecsSinceEpoch();
        if (e.clearedBy)
            object["clearedBy"] = e.clearedBy->toStdString();
        out.push_back(std::move(object));
    }
    return QByteArray::fromStdString(out.dump());
}

} // namespace velmora
