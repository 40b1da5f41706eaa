#pragma once

// Where a request's time goes inside the server, by operation: from its frame read on an I/O thread
// to the hub's thread taking it up (the posting and the queue), the handler's own run (the game
// logic and its commit), and from the handler's end to the answer's write to the socket (the
// posting back and the I/O thread's pass). Recorded only when asked for (a load run), as counts in
// buckets that grow by a quarter, so a run's p50 and p99 cost no memory per request.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace pavonex::server {

class HopTimes
{
public:
    enum Hop { ReadToHandler, Handler, HandledToWritten, ReadToWritten, HopCount };
    using Duration = std::chrono::steady_clock::duration;

    struct Stamps
    {
        std::chrono::steady_clock::time_point read, handlerStart, handlerEnd;
    };

    // The operation a "ClientRequest" argument names (its "OperationCode"), or "?".
    static std::string operationOf(std::string_view argumentJson);

    void record(const std::string &operation, const Stamps &stamps,
                std::chrono::steady_clock::time_point written);
    // One line per operation and hop: count, p50, p99 and max in milliseconds.
    std::string report() const;

    // The bucket a duration falls in, and the longest duration of a bucket (its reported value).
    static std::size_t bucketOf(Duration duration);
    static double bucketMs(std::size_t bucket);

private:
    static constexpr std::size_t kBuckets = 96; // 1 us growing by 1.25: beyond 100 s at the last
    using Histogram = std::array<std::uint64_t, kBuckets>;
    struct Operation
    {
        std::array<Histogram, HopCount> hops{};
        std::array<Duration, HopCount> longest{};
    };

    mutable std::mutex m_lock;
    std::map<std::string, Operation, std::less<>> m_operations;
};

} // namespace pavonex::server
