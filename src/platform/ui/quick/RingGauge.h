#pragma once

// A ring that drains clockwise from the top: a turn's remaining time around an avatar.
//
// Painted by QPainter into a texture of the size it is shown at (the views are laid out in
// design units and scaled to the window), so a step costs one small paint and one frame. A Canvas
// would paint at design size, into an image copied on each paint, and ask for a second frame.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace pavonex::ui {

class RingGauge : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The share of the ring drawn, 0 to 1.
    Q_PROPERTY(qreal fill READ fill WRITE setFill NOTIFY fillChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The stroke's width and the distance of its middle from the item's edge, in item units.
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(qreal inset READ inset WRITE setInset NOTIFY insetChanged)

public:
    explicit RingGauge(QQuickItem *parent = nullptr);

    qreal fill() const { return fill_; }
    void setFill(qreal fill);
    QColor color() const { return color_; }
    void setColor(const QColor &color);
    qreal lineWidth() const { return lineWidth_; }
    void setLineWidth(qreal width);
    qreal inset() const { return inset_; }
    void setInset(qreal inset);

    void paint(QPainter *painter) override;

signals:
    void fillChanged();
    void colorChanged();
    void lineWidthChanged();
    void insetChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Sizes the texture to the pixels the ring covers in the window now, then asks for a paint.
    void repaint();

    qreal fill_ = 1;
    QColor color_ = Qt::white;
    qreal lineWidth_ = 4;
    qreal inset_ = 3;
};

} // namespace pavonex::ui
