#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

// The newest build named by a verified update certificate, and its archive.
struct UpdateOffer {
    std::int64_t build = 0;
    QString version;
    QString zipName;
    QString zipSha256; // 64 lowercase hex digits
    std::int64_t zipSize = 0;

    friend bool operator==(const UpdateOffer&, const UpdateOffer&) = default;
};

// Either an offer or the reason why there is none.
struct UpdateVerdict {
    std::optional<UpdateOffer> offer;
    QString reason;
};

// The build number of this program; a certificate must offer a larger one.
inline constexpr std::int64_t kRunningBuild = 202612160345;

} // namespace velmora
