// Input: the bytes of settings.json, then optionally a zero byte and the bytes an update's change
// is drawn from. Whatever the file holds, loading gives fields that save and load back the same;
// whatever change is then accepted, the file it saves loads back to exactly the saved fields.
#include "settings/settings_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace velmora;

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

SettingsFields load(const QByteArray& bytes) {
    return parseSettingsFile(bytes, QStringLiteral("en_US"));
}

// A text of up to `longest` + 1 UTF-16 units, lone surrogates and control characters included:
// a short pattern repeated, so that lengths at the bounds cost a few bytes of input.
QString textFrom(FuzzedDataProvider& in, qsizetype longest) {
    const auto length = in.ConsumeIntegralInRange<qsizetype>(0, longest + 1);
    const std::string raw = in.ConsumeRandomLengthString(16);
    QString pattern;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
        pattern.append(QChar(static_cast<char16_t>(static_cast<std::uint8_t>(raw[i]) |
                                                   static_cast<std::uint8_t>(raw[i + 1]) << 8)));
    if (pattern.isEmpty())
        pattern = QStringLiteral(" ");
    QString text;
    while (text.size() < length)
        text.append(QStringView(pattern).left(length - text.size()));
    return text;
}

SettingsChange changeFrom(FuzzedDataProvider& in) {
    SettingsChange c;
    if (in.ConsumeBool())
        c.name = textFrom(in, kMaxNameLength + 2);
    if (in.ConsumeBool())
        c.location = textFrom(in, kMaxNameLength + 2);
    if (in.ConsumeBool())
        c.port = in.ConsumeIntegral<int>();
    if (in.ConsumeBool())
        c.drill = in.ConsumeBool();
    if (in.ConsumeBool())
        c.volume = std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
    if (in.ConsumeBool())
        c.language = textFrom(in, kMaxLanguageLength);
    if (in.ConsumeBool()) {
        c.extraTargets.emplace();
        const auto count = in.ConsumeIntegralInRange<qsizetype>(0, kMaxTargets + 1);
        for (qsizetype i = 0; i < count; ++i)
            c.extraTargets->append(textFrom(in, kMaxTargetLength));
    }
    return c;
}

bool breaksABound(const SettingsChange& c) {
    if (c.name && c.name->trimmed().size() > kMaxNameLength)
        return true;
    if (c.location && c.location->trimmed().size() > kMaxNameLength)
        return true;
    if (c.language && c.language->size() > kMaxLanguageLength)
        return true;
    if (c.extraTargets) {
        if (c.extraTargets->size() > kMaxTargets)
            return true;
        for (const auto& t : *c.extraTargets)
            if (t.size() > kMaxTargetLength)
                return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* end = data + size;
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const auto* fileEnd = zero ? zero : end;
    const QByteArray file(reinterpret_cast<const char*>(data),
                          static_cast<qsizetype>(fileEnd - data));

    SettingsFields fields = load(file);
    check(fields.volume >= kMinVolume && fields.volume <= kMaxVolume);
    if (!fields.deviceId)
        fields.deviceId = QStringLiteral("0011223344556677");
    const QByteArray saved = serializeSettingsFile(fields);
    // A saved file above the read limit is never written, so it need not load back.
    if (saved.size() <= kMaxSettingsFileBytes) {
        const SettingsFields reloaded = load(saved);
        check(reloaded == fields);
        check(serializeSettingsFile(reloaded) == saved);
    }
    if (!zero)
        return 0;

    FuzzedDataProvider in(zero + 1, static_cast<std::size_t>(end - zero - 1));
    const SettingsChange change = changeFrom(in);
    const auto applied = applySettingsChange(fields, change);
    const auto* changed = std::get_if<SettingsFields>(&applied);
    check((changed == nullptr) == breaksABound(change));
    if (!changed)
        return 0;
    check(changed->volume >= kMinVolume && changed->volume <= kMaxVolume);
    const QByteArray written = serializeSettingsFile(*changed);
    // Inputs are far below the read limit, so only the change could carry the file over it.
    check(written.size() <= kMaxSettingsFileBytes);
    const SettingsFields again = load(written);
    check(again == *changed);
    check(serializeSettingsFile(again) == written);
    return 0;
}
