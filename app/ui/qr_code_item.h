#pragma once

#include "ui/qr_matrix.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// A QR code of `text`: black square modules on white, with a white quiet zone of four modules,
// scaled to whole pixels per module and centred.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString _text;
    std::optional<QrMatrix> _matrix;
};

} // namespace velmora
