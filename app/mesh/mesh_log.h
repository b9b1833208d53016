#pragma once

#include <QDateTime>
#include <QLoggingCategory>

#include <array>

Q_DECLARE_LOGGING_CATEGORY(lcMesh)

namespace velmora {

// Why a datagram or message never reached the mesh's rules.
enum class DroppedDatagram {
    tooLarge,    // larger than any message this system sends
    unopened,    // not an envelope, or sealed with another facility's key
    undecodable, // opened, but not a message
    stale,       // sealed too long ago or too far ahead of this clock
};
inline constexpr std::size_t kDroppedDatagramClasses = 4;

// Counts drops per class and warns at most once a minute per class, with the count since the
// last warning: junk on a busy network must not flood the log, but must not go unseen either.
class DropLog {
public:
    void dropped(DroppedDatagram why, const QDateTime& now);

private:
    struct Tally {
        qint64 unreported = 0;
        QDateTime lastWarning;
    };
    std::array<Tally, kDroppedDatagramClasses> _tallies{};
};

} // namespace velmora
