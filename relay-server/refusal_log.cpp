#include "refusal_log.h"

namespace velmora::relay {
namespace {

constexpr qint64 kWindowMs = 10'000;
// Addresses remembered at once; beyond it the quiet ones are forgotten.
constexpr qsizetype kMaxAddresses = 10'000;

} // namespace

void RefusalLog::note(const QHostAddress& client, const QString& what, qint64 nowMs) {
    if (_byAddress.size() >= kMaxAddresses && !_byAddress.contains(client)) {
        _byAddress.removeIf(
            [nowMs](const auto& it) { return nowMs - it.value().lastMs >= kWindowMs; });
        if (_byAddress.size() >= kMaxAddresses)
            _byAddress.clear();
    }
    const auto it = _byAddress.find(client);
    if (it != _byAddress.end() && nowMs - it->lastMs < kWindowMs) {
        ++it->leftOut;
        return;
    }
    const int leftOut = it == _byAddress.end() ? 0 : it->leftOut;
    _byAddress.insert(client, {nowMs, 0});
    auto line = client.toString() + QStringLiteral(": ") + what;
    if (leftOut > 0)
        line += QStringLiteral(" (and %1 more refused before)").arg(leftOut);
    _sink(line);
}

} // namespace velmora::relay
