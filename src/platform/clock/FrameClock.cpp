/*
 * Advances a scaled clock and runs the frame callbacks, timers and tweens held in one shared
 * ClockCore. Handles, wait awaiters and scopes hold the core weakly, so they can tell when the
 * clock is gone. A tick walks copies of the id lists and looks each id up again, because a
 * callback may add or remove entries. For tweens, gotoTime turns a time into a loop number and a
 * position in that loop, and renderCycle applies it to the setter or passes it down to a
 * sequence's children.
 */
#include "platform/clock/FrameClock.h"

#include "platform/log/LogCategories.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pavonex::platform {

namespace {

// Frame durations are summed in floating point: a wait of 0.3 s over three ticks of 0.1 s must be
// due on the third tick, whichever way the sum rounds.
constexpr double kEpsilon = 1e-9;
constexpr double kForever = std::numeric_limits<double>::infinity();

} // namespace

namespace detail {

// One node type serves plain tweens, intervals, callbacks and sequences. A tick advances elapsed
// only for nodes that play on their own; a child gets its time from its sequence.
struct TweenNode
{
    std::uint64_t id = 0;
    double duration = 0;
    double delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    std::function<void(double)> render; // eased progress 0..1; empty for intervals and callbacks
    std::function<void()> onComplete;
    // Tells a link that has died from one that was never set, since link is null in both cases.
    bool linked = false;
    QPointer<QObject> link;
    bool killed = false;
    bool inSequence = false;
    double elapsed = 0;
    // The loop rendered last, counted from 0; -1 until the delay has first passed.
    long long lastCycle = -1;

    bool isSequence = false;
    struct Child
    {
        std::shared_ptr<TweenNode> node;
        double start = 0;
        // Once reached, a child is rendered even for times before its start, clamped to 0, so a
        // backward loop brings it back to its start value.
        bool touched = false;
        // Keeps onComplete to one call per loop of the sequence; gotoTime clears it when the loop
        // changes.
        bool completed = false;
    };
    std::vector<Child> children;
};

struct Timer
{
    // In the clock's scaled seconds, comparable with ClockCore::now.
    double due = 0;
    std::uint64_t stamp = 0; // frame count when scheduled: never served by that same tick
    std::function<void()> fire;
};

struct FrameCallback
{
    // Shared so that the function survives its own call when it removes its map entry.
    std::shared_ptr<std::function<void(double)>> function;
    bool wantsFrames = true;
};

struct ClockCore
{
    double now = 0;
    double delta = 0;
    double scale = 1;
    std::uint64_t frame = 0;
    bool inTick = false;
    // Callbacks, timers and tweens draw from this one counter. It starts at 1, so 0 can stand for
    // "no timer" in WaitAwaiter.
    std::uint64_t nextId = 1;
    std::function<void()> wakeUp;
    std::function<double()> elapsed;

    // Ids only grow, so walking the map runs callbacks in the order they were added.
    std::map<FrameCallbackId, FrameCallback> callbacks;
    std::map<TimerId, Timer> timers;
    std::map<std::uint64_t, std::shared_ptr<TweenNode>> nodes; // every live tween, in sequences too
    std::vector<std::uint64_t> playing;                        // tweens played on their own

    void scheduled()
    {
        if (!inTick && wakeUp)
            wakeUp();
    }

    // Time at this moment: between ticks the real time the driver has not ticked yet counts too,
    // so a wait started from a network message is not cut by however long the clock was idle.
    double present() const
    {
        if (inTick || !elapsed)
            return now;
        // The source reports real seconds, so they are scaled as a tick's dt is: with now at 10,
        // 0.5 s elapsed and a scale of 2, the result is 11.
        return now + std::max(0.0, elapsed()) * scale;
    }

    // The deadline counts from present(), not from the last tick: with now at 5, 2 s elapsed at
    // scale 1 and a wait of 1 s, it is due at 8. Negative waits count as 0.
    TimerId addTimer(double seconds, std::function<void()> fire)
    {
        const TimerId id = nextId++;
        timers.emplace(id, Timer{present() + std::max(0.0, seconds), frame, std::move(fire)});
        scheduled();
        return id;
    }

    std::shared_ptr<TweenNode> live(std::uint64_t id) const
    {
        // Both checks are needed: a tween killed inside a sequence stays in the map, marked as
        // killed, until its sequence is forgotten.
        auto it = nodes.find(id);
        if (it == nodes.end() || it->second->killed)
            return nullptr;
        return it->second;
    }

    // Registers a node without playing it. Either play() or addChild must follow to give it a
    // place in time.
    std::shared_ptr<TweenNode> addNode(double duration, std::function<void(double)> render)
    {
        auto node = std::make_shared<TweenNode>();
        node->id = nextId++;
        node->duration = std::max(0.0, duration);
        node->render = std::move(render);
        nodes.emplace(node->id, node);
        return node;
    }

    void play(const std::shared_ptr<TweenNode> &node)
    {
        playing.push_back(node->id);
        scheduled();
    }

    // Marks the node and its whole subtree as killed and drops them from the map. The caller must
    // hold its own pointer, because the erase may release the map's last reference while the node
    // is still in use.
    void forget(const std::shared_ptr<TweenNode> &node)
    {
        node->killed = true;
        nodes.erase(node->id);
        for (auto &child : node->children)
            forget(child.node);
    }

    void remove(const std::shared_ptr<TweenNode> &node)
    {
        playing.erase(std::remove(playing.begin(), playing.end(), node->id), playing.end());
        forget(node);
    }
};

namespace {

double cycleLength(const TweenNode &node);

double totalLength(const TweenNode &node, bool inSequence = false)
{
    // An endless tween inside a sequence counts as one loop, or the sequence would never end. With
    // a delay of 0.5 and a cycle of 2, loops = -1 gives 2.5 there and infinity on its own.
    if (node.loops < 0 && !inSequence)
        return kForever;
    const int loops = std::max(1, node.loops);
    return node.delay + cycleLength(node) * loops;
}

double cycleLength(const TweenNode &node)
{
    if (!node.isSequence)
        return node.duration;
    double length = 0;
    // The length is the latest end among the children, not their sum, as they may overlap. Killed
    // children still count, so killing one does not shorten the sequence.
    for (const auto &child : node.children)
        length = std::max(length, child.start + totalLength(*child.node, true));
    return length;
}

void fire(const std::function<void()> &callback)
{
    if (callback) {
        auto copy = callback; // the callback may kill the tween that holds it
        copy();
    }
}

void gotoTime(TweenNode &node, double time);

// Renders one loop at position local, which the caller has already mirrored for a backward loop.
// With forward false, the direct children's completion callbacks stay silent.
void renderCycle(TweenNode &node, double local, double length, bool forward)
{
    if (!node.isSequence) {
        // A tween of no length goes straight to its end value, which also avoids dividing by zero.
        if (node.render)
            node.render(applyEase(node.ease, length > kEpsilon ? local / length : 1.0));
        return;
    }
    // The sequence's own ease bends the time its children see. An overshooting curve can put it
    // outside 0..length; the clamp below keeps each child within its own range.
    const double at = length > kEpsilon ? length * applyEase(node.ease, local / length) : local;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        // The copy keeps the child valid if the vector grows during a callback. For the same
        // reason the flags are written through the index and not through this copy.
        auto child = node.children[i]; // a callback may append to this sequence
        if (child.node->killed)
            continue;
        const double time = at - child.start;
        // A child not reached yet must not render, or its start value would overwrite what an
        // earlier child set on the same target.
        if (time < 0 && !child.touched)
            continue;
        const double total = totalLength(*child.node, true);
        node.children[i].touched = true;
        gotoTime(*child.node, std::clamp(time, 0.0, total));
        // A child starting at 2 with a total of 1.5 is at 1 when the sequence is at 3, and
        // completes at 3.5. The flag is set before the callback runs.
        if (forward && !child.completed && time >= total - kEpsilon) {
            node.children[i].completed = true;
            fire(child.node->onComplete);
        }
    }
}

// Renders a tween at a time counted from its creation (its delay included).
void gotoTime(TweenNode &node, double time)
{
    // During the first delay nothing is rendered, so the target keeps its value. After the first
    // render, a time before the delay counts as position 0.
    if (time < node.delay - kEpsilon && node.lastCycle < 0)
        return;
    const double played = std::max(0.0, time - node.delay);
    const double length = cycleLength(node);
    const bool endless = node.loops < 0 && !node.inSequence;
    const long long loops = endless ? std::numeric_limits<long long>::max() : std::max(1, node.loops);
    long long cycle;
    double local;
    // Without length there is no position to divide out: a finite tween goes to the end of its
    // last loop, an endless one stays in loop 0.
    if (length <= kEpsilon) {
        cycle = endless ? 0 : loops - 1;
        local = length;
    } else if (!endless && played >= length * double(loops) - kEpsilon) {
        // Holds the end of the last loop. With 3 loops of 2 s, a played time of 6 would otherwise
        // floor to loop 3, a fourth one; here it is loop 2 at position 2.
        cycle = loops - 1;
        local = length;
    } else {
        // With loops of 2 s, a played time of 5 is loop 2 at position 1.
        cycle = static_cast<long long>(std::floor(played / length));
        local = played - double(cycle) * length;
    }
    const auto isBackward = [&](long long c) { return node.loopType == LoopType::Yoyo && c % 2 == 1; };
    if (cycle != node.lastCycle) {
        if (cycle > node.lastCycle && cycle >= 1) {
            // Finish the previous loop first, so what sits at its end is not skipped.
            if (node.lastCycle != cycle - 1) {
                // The flags belong to an older loop than the one being finished. A long tick from
                // loop 0 to loop 3 finishes only loop 2, so callbacks of the loops jumped over do
                // not all run.
                for (auto &child : node.children)
                    child.completed = false;
            }
            // A backward loop ends at position 0, a forward one at its full length.
            const bool backward = isBackward(cycle - 1);
            renderCycle(node, backward ? 0.0 : length, length, !backward);
        }
        // The new loop may fire the direct children's callbacks again.
        for (auto &child : node.children)
            child.completed = false;
        node.lastCycle = cycle;
    }
    const bool backward = isBackward(cycle);
    renderCycle(node, backward ? length - local : local, length, !backward);
}

} // namespace
} // namespace detail

using detail::ClockCore;
using detail::TweenNode;

// ---- TweenHandle ---------------------------------------------------------------------------

namespace {

// Null stands for several cases alike: the clock is gone, the handle was default-made, or the
// tween has ended or was killed. The setters rely on this to do nothing.
std::shared_ptr<TweenNode> liveNode(const std::weak_ptr<ClockCore> &weak, std::uint64_t id)
{
    auto core = weak.lock();
    return core ? core->live(id) : nullptr;
}

} // namespace

TweenHandle &TweenHandle::setEase(Ease ease)
{
    if (auto node = liveNode(core_, id_))
        node->ease = ease;
    return *this;
}

TweenHandle &TweenHandle::setDelay(double seconds)
{
    if (auto node = liveNode(core_, id_))
        node->delay = std::max(0.0, seconds);
    return *this;
}

TweenHandle &TweenHandle::setLoops(int count, LoopType type)
{
    if (auto node = liveNode(core_, id_)) {
        // A count of 0 plays once; a negative count is kept as the mark for endless.
        node->loops = count == 0 ? 1 : count;
        node->loopType = type;
    }
    return *this;
}

TweenHandle &TweenHandle::onComplete(std::function<void()> callback)
{
    if (auto node = liveNode(core_, id_))
        node->onComplete = std::move(callback);
    return *this;
}

TweenHandle &TweenHandle::linkTo(QObject *object)
{
    if (auto node = liveNode(core_, id_)) {
        node->linked = true;
        node->link = object;
    }
    return *this;
}

void TweenHandle::kill(bool complete)
{
    auto core = core_.lock();
    auto node = core ? core->live(id_) : nullptr;
    if (!node)
        return;
    if (node->inSequence) {
        node->killed = true; // its sequence skips it from now on
        return;
    }
    // Removed before any completion callback, so that callback finds the tween inactive and cannot
    // kill it a second time.
    core->remove(node);
    // An endless tween has no end to jump to, so it just stops.
    if (complete && node->loops >= 0) {
        node->killed = false;
        detail::gotoTime(*node, detail::totalLength(*node));
        node->killed = true;
        detail::fire(node->onComplete);
    }
}

bool TweenHandle::isActive() const
{
    return liveNode(core_, id_) != nullptr;
}

// ---- Sequence ------------------------------------------------------------------------------

namespace {

// Moves a tween from playing on its own into a sequence. The start is fixed here, so a delay or
// loop count set on an earlier child afterwards does not shift this one; set those before
// appending.
void addChild(const std::weak_ptr<ClockCore> &weak, std::uint64_t sequenceId,
              const std::shared_ptr<TweenNode> &child, std::optional<double> at, bool join)
{
    auto core = weak.lock();
    auto sequence = core ? core->live(sequenceId) : nullptr;
    if (!sequence || !child)
        return;
    if (child->inSequence || child.get() == sequence.get()) {
        qCCritical(lcPlatform) << "A tween can be placed in one sequence only";
        return;
    }
    // Only the playing list lets go of it. The node stays in the map, so handles to it keep
    // working.
    core->playing.erase(std::remove(core->playing.begin(), core->playing.end(), child->id),
                        core->playing.end());
    child->inSequence = true;
    child->elapsed = 0;
    // An append starts at the latest end so far: after children ending at 4 and then at 1, the
    // next one starts at 4.
    double start = at.value_or(detail::cycleLength(*sequence));
    // Joins the child added last, whichever call placed it; in an empty sequence that means the
    // start.
    if (join)
        start = sequence->children.empty() ? 0.0 : sequence->children.back().start;
    sequence->children.push_back({child, std::max(0.0, start)});
}

std::shared_ptr<TweenNode> newNode(const std::weak_ptr<ClockCore> &weak, double duration)
{
    auto core = weak.lock();
    return core ? core->addNode(duration, nullptr) : nullptr;
}

} // namespace

Sequence &Sequence::append(const TweenHandle &tween)
{
    addChild(core_, id_, liveNode(tween.core_, tween.id_), std::nullopt, false);
    return *this;
}

Sequence &Sequence::join(const TweenHandle &tween)
{
    addChild(core_, id_, liveNode(tween.core_, tween.id_), std::nullopt, true);
    return *this;
}

Sequence &Sequence::insert(double at, const TweenHandle &tween)
{
    addChild(core_, id_, liveNode(tween.core_, tween.id_), at, false);
    return *this;
}

Sequence &Sequence::appendInterval(double seconds)
{
    addChild(core_, id_, newNode(core_, seconds), std::nullopt, false);
    return *this;
}

Sequence &Sequence::appendCallback(std::function<void()> callback)
{
    // A callback is a child of no length whose onComplete is the function, so renderCycle fires it
    // as soon as a forward loop reaches its start.
    auto node = newNode(core_, 0);
    if (node)
        node->onComplete = std::move(callback);
    addChild(core_, id_, node, std::nullopt, false);
    return *this;
}

Sequence &Sequence::insertCallback(double at, std::function<void()> callback)
{
    auto node = newNode(core_, 0);
    if (node)
        node->onComplete = std::move(callback);
    // Placed inside the timeline, it does not move later appends: at 1 in a sequence 3 s long, the
    // next append still starts at 3.
    addChild(core_, id_, node, at, false);
    return *this;
}

double Sequence::duration() const
{
    auto node = liveNode(core_, id_);
    return node ? detail::cycleLength(*node) : 0.0;
}

// ---- FrameClock ----------------------------------------------------------------------------

FrameClock::FrameClock() : core_(std::make_shared<ClockCore>()) {}

FrameClock::~FrameClock() = default;

FrameClock &FrameClock::main()
{
    static FrameClock clock;
    return clock;
}

void FrameClock::tick(double dt)
{
    ClockCore &core = *core_;
    if (core.inTick) {
        qCCritical(lcPlatform) << "FrameClock::tick called from inside a tick; ignored";
        return;
    }
    // Keeps the core alive even if a callback destroys this clock.
    const auto keepAlive = core_;
    const double scaled = std::max(0.0, dt) * core.scale;
    core.now += scaled;
    core.delta = scaled;
    // Counted before anything runs: timers set earlier carry a smaller stamp and may fire, while
    // those set during this tick carry this number and wait.
    ++core.frame;
    core.inTick = true;

    // Ids are copied because a callback may change the map. One added now is not in the copy, and
    // one removed now fails the lookup below.
    std::vector<FrameCallbackId> callbackIds;
    callbackIds.reserve(core.callbacks.size());
    for (const auto &[id, callback] : core.callbacks)
        callbackIds.push_back(id);
    for (FrameCallbackId id : callbackIds) {
        auto it = core.callbacks.find(id);
        if (it == core.callbacks.end())
            continue;
        auto function = it->second.function; // the callback may remove itself
        (*function)(scaled);
    }

    std::vector<std::pair<double, TimerId>> due;
    for (const auto &[id, timer] : core.timers) {
        if (timer.stamp < core.frame && timer.due <= core.now + kEpsilon)
            due.emplace_back(timer.due, id);
    }
    // Sorts by due time, then by id, so timers due at the same moment fire in the order they were
    // set.
    std::sort(due.begin(), due.end());
    for (const auto &[when, id] : due) {
        // A timer that fired earlier in this loop may have cancelled this one.
        auto it = core.timers.find(id);
        if (it == core.timers.end())
            continue;
        // Moved out and erased first, so the callback can set or cancel timers without touching
        // the entry it runs from.
        auto callback = std::move(it->second.fire);
        core.timers.erase(it);
        callback();
    }

    // Copied because setters and completion callbacks may start or kill tweens. One started by
    // them is not in the copy and waits for the next tick.
    const std::vector<std::uint64_t> playing = core.playing;
    for (std::uint64_t id : playing) {
        auto node = core.live(id);
        // A callback may have killed this tween or put it into a sequence since the copy was made.
        if (!node || node->inSequence)
            continue;
        // Checked before rendering, so the setter does not run in this tick for an object already
        // destroyed.
        if (node->linked && node->link.isNull()) {
            core.remove(node);
            continue;
        }
        node->elapsed += scaled;
        detail::gotoTime(*node, node->elapsed);
        // The setter may have killed its own tween, which then must not report completion.
        if (node->killed)
            continue;
        if (node->elapsed >= detail::totalLength(*node) - kEpsilon) {
            // Removed before the callback, which therefore sees the tween as inactive.
            core.remove(node);
            detail::fire(node->onComplete);
        }
    }
    core.inTick = false;
}

void FrameClock::catchUp(double dt)
{
    // Frame count and delta stay as the last tick left them; timers passed by this move fire at
    // the next tick.
    core_->now += std::max(0.0, dt) * core_->scale;
}

double FrameClock::time() const
{
    return core_->now;
}

double FrameClock::timeNow() const
{
    return core_->present();
}

double FrameClock::deltaTime() const
{
    return core_->delta;
}

std::uint64_t FrameClock::frameCount() const
{
    return core_->frame;
}

double FrameClock::timeScale() const
{
    return core_->scale;
}

void FrameClock::setTimeScale(double scale)
{
    core_->scale = std::max(0.0, scale);
    // A new scale changes the real time to the next deadline, so the driver has to ask again: a
    // timer 4 s ahead is 4 real seconds away at scale 1 but 2 at scale 2.
    core_->scheduled();
}

bool FrameClock::idle() const
{
    const bool framesWanted = std::any_of(core_->callbacks.begin(), core_->callbacks.end(),
                                          [](const auto &entry) { return entry.second.wantsFrames; });
    // Callbacks that do not want frames are left out, while a waiting timer counts even when the
    // time scale is 0.
    return !framesWanted && core_->timers.empty() && core_->playing.empty();
}

std::optional<double> FrameClock::secondsUntilDue() const
{
    const ClockCore &core = *core_;
    const bool framesWanted = std::any_of(core.callbacks.begin(), core.callbacks.end(),
                                          [](const auto &entry) { return entry.second.wantsFrames; });
    if (framesWanted || !core.playing.empty())
        return 0.0;
    if (core.timers.empty())
        return std::nullopt;
    double earliest = kForever;
    for (const auto &[id, timer] : core.timers)
        earliest = std::min(earliest, timer.due);
    // Counted from where the clock last moved, not from timeNow(). With now at 10, a timer due at
    // 16 and a scale of 2, the answer is 3 real seconds after that move.
    const double ahead = earliest - core.now;
    // Tested before the scale, so a timer already due still asks for a tick while time stands
    // still.
    if (ahead <= kEpsilon)
        return 0.0;
    if (core.scale <= 0)
        return std::nullopt;
    return ahead / core.scale;
}

void FrameClock::setWakeUpHandler(std::function<void()> handler)
{
    core_->wakeUp = std::move(handler);
}

void FrameClock::setElapsedSource(std::function<double()> source)
{
    core_->elapsed = std::move(source);
}

FrameCallbackId FrameClock::addFrameCallback(std::function<void(double)> callback, bool wantsFrames)
{
    const FrameCallbackId id = core_->nextId++;
    core_->callbacks.emplace(
        id, detail::FrameCallback{std::make_shared<std::function<void(double)>>(std::move(callback)),
                                  wantsFrames});
    core_->scheduled();
    return id;
}

void FrameClock::removeFrameCallback(FrameCallbackId id)
{
    core_->callbacks.erase(id);
}

TimerId FrameClock::after(double seconds, std::function<void()> callback)
{
    return core_->addTimer(seconds, std::move(callback));
}

void FrameClock::cancelTimer(TimerId id)
{
    core_->timers.erase(id);
}

// Takes over the timer id so that only one of the two destructors withdraws it. Move an awaiter
// only before it suspends: the timer's callback holds the address of the one that did.
FrameClock::WaitAwaiter::WaitAwaiter(WaitAwaiter &&other) noexcept
    : core(std::move(other.core)), seconds(other.seconds), nextFrame(other.nextFrame),
      timer(std::exchange(other.timer, 0))
{}

FrameClock::WaitAwaiter::~WaitAwaiter()
{
    // A routine destroyed while it waits withdraws its wait.
    if (timer == 0)
        return;
    if (auto c = core.lock())
        c->timers.erase(timer);
}

void FrameClock::WaitAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    auto c = core.lock();
    if (!c)
        return; // the clock is gone: the routine stays suspended until its owner destroys it
    timer = c->addTimer(nextFrame ? 0.0 : seconds, [this, handle] {
        // Cleared before resuming, since the timer is already gone from the map and the resumed
        // routine may destroy this awaiter. Nothing here may touch members after resume().
        timer = 0;
        handle.resume();
    });
}

FrameClock::WaitAwaiter FrameClock::wait(double seconds)
{
    return WaitAwaiter(core_, seconds, false);
}

FrameClock::WaitAwaiter FrameClock::nextFrame()
{
    return WaitAwaiter(core_, 0, true);
}

namespace {

QColor mixColors(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](float a, float b) {
        // Back and elastic curves send t outside 0..1, and a colour channel must not follow: from
        // 0.2 to 1.0 at t = 1.1 gives 1.08, held at 1.
        return std::clamp(double(a) + (double(b) - double(a)) * t, 0.0, 1.0);
    };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

} // namespace

TweenHandle FrameClock::tween(float from, float to, double duration, std::function<void(float)> setter)
{
    // t is not clamped, so with an overshooting curve the setter receives values beyond from and
    // to.
    auto node = core_->addNode(duration, [from, to, setter = std::move(setter)](double t) {
        setter(static_cast<float>(from + (to - from) * t));
    });
    core_->play(node);
    return TweenHandle(core_, node->id);
}

TweenHandle FrameClock::tween(QPointF from, QPointF to, double duration, std::function<void(QPointF)> setter)
{
    auto node = core_->addNode(
        duration, [from, to, setter = std::move(setter)](double t) { setter(from + (to - from) * t); });
    core_->play(node);
    return TweenHandle(core_, node->id);
}

TweenHandle FrameClock::tween(QColor from, QColor to, double duration, std::function<void(QColor)> setter)
{
    auto node = core_->addNode(
        duration, [from, to, setter = std::move(setter)](double t) { setter(mixColors(from, to, t)); });
    core_->play(node);
    return TweenHandle(core_, node->id);
}

// Plays from the moment it is made. While empty its length is 0 and the next tick would end it, so
// fill it before then.
Sequence FrameClock::sequence()
{
    auto node = core_->addNode(0, nullptr);
    node->isSequence = true;
    // The node's default, OutQuad, would distort the timing of the children.
    node->ease = Ease::Linear;
    core_->play(node);
    return Sequence(core_, node->id);
}

void FrameClock::killAllTweens()
{
    // Copied because remove() edits the list being walked. Sequences take their children with
    // them, and no completion callback runs.
    const auto playing = core_->playing;
    for (std::uint64_t id : playing) {
        if (auto node = core_->live(id))
            core_->remove(node);
    }
}

// ---- ClockScope ----------------------------------------------------------------------------

ClockScope::ClockScope(FrameClock &clock) : clock_(clock), core_(clock.core_) {}

ClockScope::~ClockScope()
{
    stopAll();
}

RoutineId ClockScope::start(Routine routine)
{
    if (!routine.valid() || routine.done())
        return 0;
    const RoutineId id = nextRoutine_++;
    auto [it, inserted] = routines_.emplace(id, std::move(routine));
    // Set before the first resume, or a routine that never waits would finish and stay in the map.
    // After the resume, the iterator may no longer be valid.
    it->second.setOnFinished([this, id] { routines_.erase(id); });
    it->second.resume(); // may finish, and erase itself, at once
    return id;
}

void ClockScope::stop(RoutineId id)
{
    auto it = routines_.find(id);
    if (it == routines_.end())
        return;
    // Taken out of the map before the reset, so code the reset runs that calls back into this
    // scope no longer finds the routine.
    Routine routine = std::move(it->second);
    routines_.erase(it);
    routine.reset();
}

bool ClockScope::isRunning(RoutineId id) const
{
    return routines_.count(id) > 0;
}

FrameCallbackId ClockScope::addFrameCallback(std::function<void(double)> callback, bool wantsFrames)
{
    const FrameCallbackId id = clock_.addFrameCallback(std::move(callback), wantsFrames);
    callbacks_.push_back(id);
    return id;
}

void ClockScope::removeFrameCallback(FrameCallbackId id)
{
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), id), callbacks_.end());
    clock_.removeFrameCallback(id);
}

TimerId ClockScope::after(double seconds, std::function<void()> callback)
{
    // Drops the ids of timers that have fired or were cancelled, or the list would grow with each
    // call.
    if (auto core = core_.lock()) {
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                     [&core](TimerId id) { return core->timers.count(id) == 0; }),
                      timers_.end());
    }
    const TimerId id = clock_.after(seconds, std::move(callback));
    timers_.push_back(id);
    return id;
}

void ClockScope::cancelTimer(TimerId id)
{
    timers_.erase(std::remove(timers_.begin(), timers_.end(), id), timers_.end());
    clock_.cancelTimer(id);
}

TweenHandle ClockScope::keep(TweenHandle tween)
{
    // Handles of ended tweens are dropped here, which keeps the list from growing for as long as
    // the scope lives.
    tweens_.erase(
        std::remove_if(tweens_.begin(), tweens_.end(), [](const TweenHandle &t) { return !t.isActive(); }),
        tweens_.end());
    tweens_.push_back(tween);
    return tween;
}

TweenHandle ClockScope::tween(float from, float to, double duration, std::function<void(float)> setter)
{
    return keep(clock_.tween(from, to, duration, std::move(setter)));
}

TweenHandle ClockScope::tween(QPointF from, QPointF to, double duration, std::function<void(QPointF)> setter)
{
    return keep(clock_.tween(from, to, duration, std::move(setter)));
}

TweenHandle ClockScope::tween(QColor from, QColor to, double duration, std::function<void(QColor)> setter)
{
    return keep(clock_.tween(from, to, duration, std::move(setter)));
}

Sequence ClockScope::sequence()
{
    Sequence sequence = clock_.sequence();
    // Only the TweenHandle part is stored; it refers to the same node, which is enough to kill the
    // sequence later.
    keep(sequence);
    return sequence;
}

void ClockScope::stopAll()
{
    // Moved out first, so a routine's finish handler that erases from routines_ does not disturb
    // the map being walked.
    auto routines = std::move(routines_);
    routines_.clear();
    for (auto &[id, routine] : routines)
        routine.reset();
    routines.clear();
    // With the core gone, clock_ refers to a destroyed clock and must not be used; the ids are
    // simply dropped.
    if (core_.expired()) {
        callbacks_.clear();
        timers_.clear();
        tweens_.clear();
        return;
    }
    for (FrameCallbackId id : callbacks_)
        clock_.removeFrameCallback(id);
    callbacks_.clear();
    for (TimerId id : timers_)
        clock_.cancelTimer(id);
    timers_.clear();
    // Killed without completing: values stay where they are and no onComplete runs.
    for (auto &tween : tweens_)
        tween.kill();
    tweens_.clear();
}

} // namespace pavonex::platform
