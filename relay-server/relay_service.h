#pragma once

#include "address_budget.h"
#include "relay_limits.h"
#include "relay_store.h"
#include "replay_guard.h"
#include "signed_request.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace velmora::relay {

// The relay's answer to one request, before it is written to the connection.
struct RelayReply {
    int status = 200;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // The facility whose state changed: its held watches are answered now.
    std::optional<QString> changedGroup;
    // A watch whose caller is up to date: hold it until this facility changes or time runs out.
    struct Hold {
        QString group;
        QString dev;
    };
    std::optional<Hold> hold;
};

// The five requests of the relay over its store: checks the wrapper (time, key, MAC, replay),
// then the body, and only then changes anything. A request whose store work failed is answered
// 503 and acknowledges nothing. Knows nothing of sockets.
class RelayService {
public:
    using Clock = std::function<qint64()>; // ms since the epoch
    using WatchingNow = std::function<bool(const QString& group, const QString& dev)>;

    // Takes over the accepted wrappers the store remembers from before a restart.
    RelayService(RelayStore& store, RelayLimits limits, Clock clock, WatchingNow watchingNow);
    ~RelayService();
    RelayService(const RelayService&) = delete;
    RelayService& operator=(const RelayService&) = delete;

    // `client` is the address the request came from; it bounds how fast new facilities come.
    RelayReply handle(const QString& path, QByteArrayView requestBody, const QHostAddress& client);
    // The whole state of a facility as a watch answers it, or {"error": …} when the store
    // cannot give it.
    nlohmann::ordered_json watchAnswer(const QString& group);

private:
    RelayReply _serve(const QString& path, QByteArrayView requestBody, const QHostAddress& client);
    RelayReply _register(const SignedRequest& request, bool newFacility,
                         const QHostAddress& client);
    RelayReply _unregister(const SignedRequest& request);
    RelayReply _state(const SignedRequest& request);
    RelayReply _event(const SignedRequest& request);
    RelayReply _watch(const SignedRequest& request);
    void _forgetUnusedFacilities(qint64 nowMs);
    void _saveAccepted(bool now);
    nlohmann::ordered_json _activeOf(const FacilityState& state) const;

    RelayStore& _store;
    RelayLimits _limits;
    Clock _clock;
    WatchingNow _watchingNow;
    ReplayGuard _replays;
    std::vector<AcceptedRequest> _unsaved; // accepted, not in the store yet
    QElapsedTimer _sinceSave;
    AddressBudget _newFacilities;
    std::optional<qint64> _lastUnusedSweepMs;
};

} // namespace velmora::relay
