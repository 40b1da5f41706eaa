#pragma once

// A routine is a C++20 coroutine that runs on the UI thread and waits on the frame clock
// (co_await clock.wait(seconds), co_await clock.nextFrame()), on another routine
// (co_await child()) or on any other awaitable.
//
// A Routine object owns its coroutine: destroying it cancels the routine (its locals are
// destroyed, its pending waits are withdrawn from the clock). Routines are started and owned by
// a ClockScope, so destroying a screen destroys the routines it started.
//
// A routine may destroy its own owner while it runs (a routine that loads another screen): the
// frame is then not destroyed under its feet but marked cancelled, and it destroys itself at its
// next suspension point without running further.

#include <coroutine>
#include <functional>
#include <type_traits>
#include <utility>

namespace pavonex::platform {

class Routine
{
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type
    {
        std::coroutine_handle<> continuation; // the routine awaiting this one, if any
        std::function<void()> onFinished;     // set by the owner; called once the body has ended
        bool executing = false;
        bool cancelled = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }

        struct InitialAwaiter
        {
            promise_type *promise;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept { promise->executing = true; }
        };
        InitialAwaiter initial_suspend() noexcept { return {this}; }

        struct FinalAwaiter
        {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) const noexcept;
            void await_resume() const noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }

        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        // Every co_await inside a routine goes through this wrapper so that the routine knows
        // whether it is executing, and so that a cancelled routine ends at its next suspension.
        template <typename Awaitable>
        auto await_transform(Awaitable &&awaitable) noexcept;
    };

    Routine() = default;
    Routine(Routine &&other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine &operator=(Routine &&other) noexcept
    {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine &) = delete;
    Routine &operator=(const Routine &) = delete;
    ~Routine() { reset(); }

    bool valid() const { return bool(handle_); }
    bool done() const { return !handle_ || handle_.done(); }

    // Runs the routine up to its first suspension (for an owner that starts it).
    void resume()
    {
        if (handle_ && !handle_.done())
            handle_.resume();
    }
    void setOnFinished(std::function<void()> callback)
    {
        if (handle_)
            handle_.promise().onFinished = std::move(callback);
    }

    // Cancels the routine now, or at its next suspension when it is executing.
    void reset();

    // co_await child(): runs the child until it ends, then continues the awaiting routine.
    struct ChildAwaiter
    {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) const noexcept
        {
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() const &noexcept { return {handle_}; }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

namespace detail {

template <typename T>
decltype(auto) awaiterOf(T &&awaitable)
{
    if constexpr (requires { std::forward<T>(awaitable).operator co_await(); })
        return std::forward<T>(awaitable).operator co_await();
    else
        return std::forward<T>(awaitable);
}

template <typename Inner>
struct TrackedAwaiter
{
    Inner inner;
    Routine::promise_type *promise;

    bool await_ready() { return inner.await_ready(); }

    std::coroutine_handle<> await_suspend(Routine::Handle h)
    {
        if (promise->cancelled) {
            // The owner let go while the routine ran: end it here. Nothing of this awaiter
            // may be touched after the frame is destroyed.
            h.destroy();
            return std::noop_coroutine();
        }
        promise->executing = false;
        using Result = decltype(inner.await_suspend(std::coroutine_handle<>(h)));
        if constexpr (std::is_void_v<Result>) {
            inner.await_suspend(std::coroutine_handle<>(h));
            return std::noop_coroutine();
        } else if constexpr (std::is_same_v<Result, bool>) {
            if (inner.await_suspend(std::coroutine_handle<>(h)))
                return std::noop_coroutine();
            return h;
        } else {
            return inner.await_suspend(std::coroutine_handle<>(h));
        }
    }

    decltype(auto) await_resume()
    {
        promise->executing = true;
        return inner.await_resume();
    }
};

} // namespace detail

template <typename Awaitable>
auto Routine::promise_type::await_transform(Awaitable &&awaitable) noexcept
{
    using Inner = std::remove_cvref_t<decltype(detail::awaiterOf(std::forward<Awaitable>(awaitable)))>;
    return detail::TrackedAwaiter<Inner>{detail::awaiterOf(std::forward<Awaitable>(awaitable)), this};
}

} // namespace pavonex::platform
