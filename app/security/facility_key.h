#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

struct Opened {
    QByteArray payload;
    QDateTime sealedAt; // UTC; screens show it in local time
    QByteArray nonce;   // drawn afresh for every seal: the same nonce is the same sealed message
};

// The facility's AES-256 key and public group id, derived from the facility code.
class FacilityKey {
public:
    static std::optional<FacilityKey> fromCode(const QString& text);

    const QByteArray& key() const { return _key; }
    const QString& groupId() const { return _groupId; }

    // A sealed envelope (compact JSON) of the payload, stamped with `time`.
    QByteArray seal(QByteArrayView payload, const QDateTime& time) const;
    // The payload and sealing time, or nothing for anything not sealed by this facility.
    std::optional<Opened> open(QByteArrayView envelope) const;

private:
    FacilityKey(QByteArray key, QString groupId);
    std::optional<Opened> _open(QByteArrayView envelope) const;

    QByteArray _key;
    QString _groupId;
    QByteArray _associatedDataPrefix;
};

} // namespace velmora
