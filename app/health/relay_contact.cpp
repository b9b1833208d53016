/*
 * Wraps a post function so that each result passes through unchanged while its time is noted in a
 * state the wrappers share with the object.
 */
#include "health/relay_contact.h"

namespace velmora {

namespace {

// Everything is taken by value: the coroutine's frame then keeps the path, body and state alive
// until the answer comes, even if the calling lambda is gone.
template <typename State>
QCoro::Task<std::optional<nlohmann::ordered_json>> postAndNote(RelayPost post, QString path,
                                                               nlohmann::ordered_json body,
                                                               std::shared_ptr<State> state) {
    auto answer = co_await post(std::move(path), std::move(body));
    state->note(answer.has_value());
    co_return answer;
}

} // namespace

RelayContact::RelayContact(Clock& clock, QObject* parent)
    : QObject(parent), _state(std::make_shared<State>(State{clock, {}, {}})) {}

RelayPost RelayContact::watching(RelayPost post) const {
    return [state = _state, post = std::move(post)](QString path, nlohmann::ordered_json body) {
        return postAndNote(post, std::move(path), std::move(body), state);
    };
}

void RelayContact::State::note(bool answered) {
    const QDateTime now = clock.now();
    if (answered) {
        answeredAt = now;
        failingSince.reset();
    } else if (!failingSince) {
        // Only the first failure in a row sets this: failures at 10:00 and 10:05 leave 10:00,
        // until an answer clears it.
        failingSince = now;
    }
}

} // namespace velmora
