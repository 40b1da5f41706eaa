/*
 * Slides a row of items past the view by changing one number, p_, and moves items round by a whole
 * strip so the row has no end. The timer, the tween and drags all end in setScrollPosition(),
 * which wraps the items before it signals the view. PagingGroup is separate: it keeps a row of
 * dots with the active one lit.
 */
#include "services/carousel/UI_InfiniteScroll.h"

#include "platform/log/LogCategories.h"

#include <cmath>

namespace pavonex::carousel {

UI_InfiniteScroll::UI_InfiniteScroll(ui::UiElement *parent, const QString &name, qreal offset)
    : ui::UiElement(parent, name), itemOffset(offset),
      contentView(new ui::UiElement(this, QStringLiteral("contentView")))
{}

void UI_InfiniteScroll::Init()
{
    if (started_)
        return;
    started_ = true;
    // The items are fixed here; children added to contentView later are not laid out or wrapped.
    items_ = contentView->childElements();
    // The content is laid out as a row, the items one offset apart (the layout of the strip).
    for (int i = 0; i < items_.size(); ++i) {
        items_[i]->setPosition({i * itemOffset, 0});
        itemsModel_.append(items_[i]);
    }
    emit startedChanged();
    if (items_.size() <= 1)
        return;
    if (autoScroll)
        ScheduleScroll();
}

qreal UI_InfiniteScroll::step() const
{
    // Five items give 0.25; a single item gives 1, which avoids dividing by zero.
    return items_.size() > 1 ? 1.0 / (items_.size() - 1) : 1.0;
}

qreal UI_InfiniteScroll::contentOffset() const
{
    // With five items 300 apart, p_ = 0.5 shifts the content by -600, to the third item.
    return -p_ * (items_.size() > 1 ? items_.size() - 1 : 0) * itemOffset;
}

qreal UI_InfiniteScroll::viewX(const ui::UiElement *item) const
{
    return item->position().x() + contentOffset();
}

void UI_InfiniteScroll::ScheduleScroll()
{
    // Cancelling first keeps at most one advance pending.
    StopSchedule();
    pending_ = clockScope().after(scrollInterval, [this] {
        pending_.reset();
        // The index is not wrapped at the item count: with five items, page 5 is p_ = 1.25, and
        // OnScroll() brings the items round to meet it.
        ++pageIndex;
        moveTo(step() * pageIndex);
        ScheduleScroll();
    });
}

void UI_InfiniteScroll::StopSchedule()
{
    if (pending_)
        clockScope().cancelTimer(*pending_);
    pending_.reset();
}

void UI_InfiniteScroll::moveTo(qreal target)
{
    // Two running tweens would both write p_, so the old one ends and the new one starts from
    // wherever it had got to.
    move_.kill();
    move_ =
        clockScope().tween(float(p_), float(target), kMoveSeconds, [this](float p) { setScrollPosition(p); });
}

void UI_InfiniteScroll::dragBegin()
{
    if (!draggable())
        return;
    move_.kill();
    StopSchedule();
}

void UI_InfiniteScroll::dragBy(qreal units)
{
    // A move without movement changes no position (and must not make the last step 0).
    if (!draggable() || units == 0)
        return;
    // Dragging right lowers p_: with five items 300 apart, 120 units change it by 0.1. draggable()
    // ensures at least two items, so the count term is not zero.
    setScrollPosition(p_ - units / ((items_.size() - 1) * itemOffset));
}

void UI_InfiniteScroll::dragEnd()
{
    if (!draggable())
        return;
    const qreal s = items_.size() > 1 ? 1.0 / (items_.size() - 1) : 0;
    int page = 0;
    if (items_.size() > 1 && lastStep_ != 0) {
        // With a step of 0.25, p_ = 0.3 is 1.2 pages: a last movement forward snaps to page 2,
        // backward to page 1.
        page = int(lastStep_ > 0 ? std::ceil(p_ / s) : std::floor(p_ / s));
        pageIndex = page;
    }
    moveTo(s * page);
    ScheduleScroll();
}

void UI_InfiniteScroll::setScrollPosition(qreal p)
{
    p_ = p;
    OnScroll();
    emit scrolled();
}

void UI_InfiniteScroll::OnScroll()
{
    lastStep_ = p_ - lastPosition_;
    lastPosition_ = p_;
    if (!measured_) {
        measured_ = true;
        // Half the strip, measured at the first scroll and kept from then on.
        marginX_ = itemOffset * items_.size() * 0.5;
    }
    const qreal strip = itemOffset * items_.size();
    for (ui::UiElement *item : items_) {
        const qreal x = viewX(item);
        // For five items 300 apart with threshold 100, the limits are 850 and -750 and a shift is
        // 1500. The threshold stops flicker: an item leaving at -751 lands at 749, short of the
        // right limit. Each call shifts an item by one strip at most.
        if (x > marginX_ + threshold) {
            item->setPosition(item->position() - QPointF(strip, 0));
        } else if (x < -marginX_) {
            item->setPosition(item->position() + QPointF(strip, 0));
        }
    }
}

// ---- PagingGroup

PagingGroup::PagingGroup(ui::UiElement *parent, const QString &name) : ui::UiElement(parent, name) {}

void PagingGroup::setPages(int pages)
{
    for (ui::ImageElement *dot : dots_)
        dot->destroy();
    dots_.clear();
    dotsModel_.clear();
    for (int i = 0; i < pages; ++i) {
        auto *dot = new ui::ImageElement(this, QStringLiteral("dot %1").arg(i));
        dot->setSource(kInactiveDot);
        dots_.append(dot);
        dotsModel_.append(dot);
    }
    // The active page outlives a rebuild and may have been set before its dot existed.
    if (activePage_ >= 0 && activePage_ < dots_.size())
        dots_[activePage_]->setSource(kActiveDot);
}

void PagingGroup::setActivePage(int page)
{
    // The carousel reports every frame of a slide; the dots change only with the page (a dot
    // switched off and on again is redrawn and moves its neighbours).
    if (page == activePage_)
        return;
    if (activePage_ >= 0 && activePage_ < dots_.size())
        dots_[activePage_]->setSource(kInactiveDot);
    activePage_ = page;
    if (page >= 0 && page < dots_.size())
        dots_[page]->setSource(kActiveDot);
    emit activePageChanged();
}

} // namespace pavonex::carousel
