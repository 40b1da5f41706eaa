#pragma once

// A token bucket: `burst` requests at once, refilled at `perSecond`. The hub's requests of one
// connection and the requests of one address that add to storage are limited with it.

#include <algorithm>
#include <cstdint>

namespace pavonex::server {

// What comes with the bucket empty is refused; a connection refused `closeAfter` times before its
// bucket is full again is closed (where there is a connection to close).
struct RequestLimit
{
    double perSecond = 100;
    int burst = 1000;
    int closeAfter = 10000;
};

struct RateBucket
{
    double tokens = 0;
    std::int64_t filledAtMs = 0;
    int refused = 0; // since the bucket was last full

    static RateBucket full(const RequestLimit &limit, std::int64_t nowMs)
    {
        return RateBucket{double(limit.burst), nowMs, 0};
    }

    // Takes a token; false (and one more refusal) when the bucket is empty.
    bool take(const RequestLimit &limit, std::int64_t nowMs)
    {
        const double refill =
            double(std::max<std::int64_t>(0, nowMs - filledAtMs)) * limit.perSecond / 1000.0;
        tokens = std::min(double(limit.burst), tokens + refill);
        filledAtMs = nowMs;
        if (isFull(limit))
            refused = 0; // calm again: the next excess is a new burst
        if (tokens >= 1) {
            tokens -= 1;
            return true;
        }
        ++refused;
        return false;
    }

    bool isFull(const RequestLimit &limit) const { return tokens >= double(limit.burst); }
    // Whether it has refilled by nowMs.
    bool wouldBeFull(const RequestLimit &limit, std::int64_t nowMs) const
    {
        return tokens + double(std::max<std::int64_t>(0, nowMs - filledAtMs)) * limit.perSecond / 1000.0 >=
               double(limit.burst);
    }
};

} // namespace pavonex::server
