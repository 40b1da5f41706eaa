#pragma once

// An endless horizontal carousel of evenly spaced items (the lobby's news banners). The owner puts
// the items into contentView, then calls Init(). The strip never ends: an item that leaves one
// side by more than half the strip is moved to the other side. Every scrollInterval seconds the
// view moves one item forward in 0.3 s; a drag cancels the wait and its end snaps to a whole item
// in the direction of the last movement, then re-arms the wait.
//
// The scroll state is the normalised position p (0: the first item in view; one item further is
// 1 / (count - 1)); the content is shifted left by p * (count - 1) * itemOffset. Between advances
// only a timer waits on the frame clock, so no frame is drawn while the carousel rests.
//
// The view places contentView at x = contentOffset and each item at its position; it reports
// drags with dragBegin(), dragBy(units) and dragEnd().

#ifndef Q_MOC_RUN // the moc cannot read the coroutine headers
#include "platform/clock/FrameClock.h"
#endif
#include "platform/ui/Elements.h"

#include <optional>

namespace pavonex::carousel {

class UI_InfiniteScroll : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::UiElement *contentView MEMBER contentView CONSTANT)
    Q_PROPERTY(qreal contentOffset READ contentOffset NOTIFY scrolled)
    Q_PROPERTY(qreal itemOffset MEMBER itemOffset CONSTANT)
    Q_PROPERTY(bool draggable READ draggable NOTIFY startedChanged)
    Q_PROPERTY(int pageIndex READ pageIndexValue NOTIFY scrolled)
    // The items, once started, for the view.
    Q_PROPERTY(QObject *itemsModel READ itemsModel CONSTANT)
public:
    static constexpr double kMoveSeconds = 0.3;

    // itemOffset: the distance between neighbouring items, in canvas units.
    UI_InfiniteScroll(ui::UiElement *parent, const QString &name, qreal itemOffset);

    bool InitByUser = true;
    bool autoScroll = true;
    double scrollInterval = 3;
    qreal threshold = 100;
    qreal itemOffset;

    // Starts the carousel once; later calls do nothing.
    void Init();
    void ScheduleScroll();
    void StopSchedule();

    Q_INVOKABLE void dragBegin();
    Q_INVOKABLE void dragBy(qreal units);
    Q_INVOKABLE void dragEnd();

    // The normalised position; setting it wraps the items as a scroll would.
    qreal position() const { return p_; }
    void setScrollPosition(qreal p);

    qreal contentOffset() const;
    bool started() const { return started_; }
    bool draggable() const { return started_ && items_.size() > 1; }
    int pageIndex = 0;
    int pageIndexValue() const { return pageIndex; }
    const QList<ui::UiElement *> &items() const { return items_; }
    bool advancePending() const { return pending_.has_value(); }
    QObject *itemsModel() { return &itemsModel_; }

    ui::UiElement *const contentView;

signals:
    void scrolled();
    void startedChanged();

private:
    void OnScroll();
    void moveTo(qreal target);
    qreal step() const;
    // The item's x in the view's coordinates.
    qreal viewX(const ui::UiElement *item) const;

    QList<ui::UiElement *> items_;
    ui::ObjectListModel itemsModel_;
    qreal p_ = 0;
    qreal lastPosition_ = 0;
    qreal lastStep_ = 0;
    qreal marginX_ = 0;
    bool measured_ = false;
    bool started_ = false;
    std::optional<platform::TimerId> pending_;
    platform::TweenHandle move_;
};

// A row of page dots; the owner sets Pages and ActivePage.
class PagingGroup : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(QObject *dots READ dotsModel CONSTANT)
    Q_PROPERTY(int ActivePage READ ActivePage WRITE setActivePage NOTIFY activePageChanged)
public:
    static inline const QString kActiveDot = QStringLiteral("dotActive");
    static inline const QString kInactiveDot = QStringLiteral("dotInactive");

    explicit PagingGroup(ui::UiElement *parent = nullptr,
                         const QString &name = QStringLiteral("pagingGroup"));

    int Pages() const { return int(dots_.size()); }
    void setPages(int pages);
    int ActivePage() const { return activePage_; }
    void setActivePage(int page);
    QObject *dotsModel() { return &dotsModel_; }
    ui::ImageElement *dot(int i) const { return dots_.value(i); }

signals:
    void activePageChanged();

private:
    QList<ui::ImageElement *> dots_;
    ui::ObjectListModel dotsModel_;
    int activePage_ = -1;
};

} // namespace pavonex::carousel
