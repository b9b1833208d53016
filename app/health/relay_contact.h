#pragma once

#include "core/timer_clock.h"
#include "relay/relay_post.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

namespace velmora {

// What the relay's answers have been: when it last answered and since when it has not. Fed by
// every post of the relay link, whatever its path.
class RelayContact : public QObject {
    Q_OBJECT
public:
    explicit RelayContact(Clock& clock, QObject* parent = nullptr);

    // `post`, noting each answer or failure here; it may outlive this object.
    RelayPost watching(RelayPost post) const;

    std::optional<QDateTime> answeredAt() const { return _state->answeredAt; }
    std::optional<QDateTime> failingSince() const { return _state->failingSince; }

private:
    struct State {
        Clock& clock;
        std::optional<QDateTime> answeredAt;
        std::optional<QDateTime> failingSince;
        void note(bool answered);
    };
    const std::shared_ptr<State> _state;
};

} // namespace velmora
