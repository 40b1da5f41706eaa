/*
 * Draws a ring whose arc length follows fill_, into a texture matched to its size on screen. The
 * setters drop unchanged values, then store, notify and call repaint(), which sizes the texture
 * and schedules paint(). Size, visibility and scene changes lead to repaint() too, since each can
 * outdate the texture.
 */
#include "platform/ui/quick/RingGauge.h"

#include <QPainter>
#include <QPen>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace pavonex::ui {

RingGauge::RingGauge(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RingGauge::setFill(qreal fill)
{
    fill = std::clamp(fill, 0.0, 1.0);
    // qFuzzyCompare compares relative to the operands and so fails near 0; adding 1 to both makes
    // an empty ring comparable.
    if (qFuzzyCompare(fill_ + 1, fill + 1))
        return;
    fill_ = fill;
    emit fillChanged();
    repaint();
}

void RingGauge::setColor(const QColor &color)
{
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
    repaint();
}

void RingGauge::setLineWidth(qreal width)
{
    if (qFuzzyCompare(lineWidth_, width))
        return;
    lineWidth_ = width;
    emit lineWidthChanged();
    repaint();
}

void RingGauge::setInset(qreal inset)
{
    if (qFuzzyCompare(inset_, inset))
        return;
    inset_ = inset;
    emit insetChanged();
    repaint();
}

void RingGauge::paint(QPainter *painter)
{
    if (fill_ <= 0 || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, lineWidth_);
    // Other caps would reach past the arc's ends and show more than fill_.
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    // With the defaults, inset 3 and width 4, the stroke covers 1 to 5 units from the edge.
    const QRectF circle = QRectF(0, 0, width(), height()).adjusted(inset_, inset_, -inset_, -inset_);
    // QPainter's angles are sixteenths of a degree, counter-clockwise from three o'clock.
    if (fill_ >= 1)
        painter->drawEllipse(circle);
    else
        painter->drawArc(circle, 90 * 16, -int(std::lround(fill_ * 360 * 16)));
}

void RingGauge::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        repaint();
}

void RingGauge::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // repaint() does nothing while the item is hidden, so changes made meanwhile are caught up
    // when it is shown.
    if (change == ItemSceneChange || (change == ItemVisibleHasChanged && value.boolValue))
        repaint();
}

void RingGauge::repaint()
{
    if (!isVisible() || width() <= 0 || height() <= 0)
        return;
    // Scene mapping includes the ancestors' scale: 50 units shown at scale 2 with a pixel ratio of
    // 1.5 need 150 pixels.
    const QSizeF shown = mapRectToScene(QRectF(0, 0, width(), height())).size();
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    const QSize pixels(std::max(1, int(std::ceil(shown.width() * ratio))),
                       std::max(1, int(std::ceil(shown.height() * ratio))));
    if (textureSize() != pixels)
        setTextureSize(pixels);
    update();
}

} // namespace pavonex::ui
