/*
 * Ends coroutine frames, whether the body finishes, throws or is dropped by its owner. A finished
 * body passes control to the routine awaiting it, or else calls onFinished; reset() destroys a
 * suspended frame but leaves an executing one to destroy itself.
 */
#include "platform/clock/Routine.h"

#include "platform/log/LogCategories.h"

#include <exception>

namespace pavonex::platform {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) const noexcept
{
    promise_type &promise = h.promise();
    promise.executing = false;
    if (promise.cancelled) {
        h.destroy();
        return std::noop_coroutine();
    }
    if (promise.continuation)
        return promise.continuation;
    if (promise.onFinished) {
        // The owner usually destroys this frame from here; that is allowed, the routine is
        // suspended, and nothing touches it afterwards.
        auto finished = std::move(promise.onFinished);
        // Called through the local because the promise that held the function may be destroyed
        // during the call.
        finished();
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept
{
    try {
        // Rethrown just to read its type; an awaiting routine then continues as after a normal
        // end.
        throw;
    } catch (const std::exception &e) {
        qCCritical(lcPlatform) << "Routine ended by an exception:" << e.what();
    } catch (...) {
        qCCritical(lcPlatform) << "Routine ended by an unknown exception";
    }
}

void Routine::reset()
{
    if (!handle_)
        return;
    promise_type &promise = handle_.promise();
    if (promise.executing) {
        promise.cancelled = true;
        promise.onFinished = nullptr;
        promise.continuation = nullptr;
    } else {
        handle_.destroy();
    }
    handle_ = {};
}

} // namespace pavonex::platform
