/*
 * Measures how long requests spend between being read, handled and written, and prints percentiles
 * per operation. Each recorded request adds one count per hop to a histogram whose bucket bounds
 * grow by a constant factor, so memory does not grow with the number of requests. Recording and
 * reporting share the histograms under one lock.
 */
#include "server/hub/HopTimes.h"

#include <cmath>
#include <cstdio>

namespace pavonex::server {

namespace {

constexpr double kGrowth = 1.25;
constexpr const char *kHopNames[] = {"read->handler", "handler", "handled->written", "read->written"};

} // namespace

std::string HopTimes::operationOf(std::string_view argumentJson)
{
    // This is a plain text search, not a JSON parse: a space after the colon already gives "?".
    // {"OperationCode":"Login"} gives Login; a code longer than 40 characters also counts under
    // "?", which bounds the length of the names.
    constexpr std::string_view key = "\"OperationCode\":\"";
    const std::size_t at = argumentJson.find(key);
    if (at == std::string_view::npos)
        return "?";
    const std::size_t start = at + key.size();
    const std::size_t end = argumentJson.find('"', start);
    if (end == std::string_view::npos || end - start > 40)
        return "?";
    return std::string(argumentJson.substr(start, end - start));
}

std::size_t HopTimes::bucketOf(Duration duration)
{
    // Bucket b above 0 holds times over 1.25^(b-1) and up to 1.25^b microseconds: 100 us gives
    // 20.64, rounded up to bucket 21. Times up to 1 us go to bucket 0, which also keeps zero and
    // negative values away from the logarithm. Times beyond the range land in the last bucket.
    const double us = double(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count()) / 1000.0;
    if (us <= 1.0)
        return 0;
    const auto bucket = std::size_t(std::ceil(std::log(us) / std::log(kGrowth)));
    return std::min(bucket, kBuckets - 1);
}

double HopTimes::bucketMs(std::size_t bucket)
{
    return std::pow(kGrowth, double(bucket)) / 1000.0;
}

void HopTimes::record(const std::string &operation, const Stamps &stamps,
                      std::chrono::steady_clock::time_point written)
{
    // The order must match kHopNames and the hop indexes; the last span covers the other three
    // together.
    const Duration spans[HopCount] = {stamps.handlerStart - stamps.read,
                                      stamps.handlerEnd - stamps.handlerStart, written - stamps.handlerEnd,
                                      written - stamps.read};
    const std::lock_guard guard(m_lock);
    auto it = m_operations.find(operation);
    if (it == m_operations.end())
        it = m_operations.emplace(operation, Operation()).first;
    for (int hop = 0; hop < HopCount; ++hop) {
        ++it->second.hops[hop][bucketOf(spans[hop])];
        it->second.longest[hop] = std::max(it->second.longest[hop], spans[hop]);
    }
}

std::string HopTimes::report() const
{
    const std::lock_guard guard(m_lock);
    std::string out;
    char line[200];
    for (const auto &[name, operation] : m_operations) {
        for (int hop = 0; hop < HopCount; ++hop) {
            const Histogram &counts = operation.hops[hop];
            std::uint64_t total = 0;
            for (const std::uint64_t c : counts)
                total += c;
            if (total == 0)
                continue;
            // The bucket holding the p-th request, reported as the bucket's upper bound.
            auto at = [&](double p) {
                // Rounding up picks a whole request: the p50 of 3 requests is the 2nd, the p99 the
                // 3rd.
                const auto wanted = std::uint64_t(std::ceil(p * double(total)));
                std::uint64_t seen = 0;
                for (std::size_t b = 0; b < kBuckets; ++b) {
                    seen += counts[b];
                    if (seen >= wanted && seen > 0)
                        return bucketMs(b);
                }
                return bucketMs(kBuckets - 1);
            };
            // The maximum is kept apart from the buckets, so a percentile can print above it: a
            // single request of 100 us shows p50 0.108 ms and max 0.100 ms.
            const double longest =
                double(
                    std::chrono::duration_cast<std::chrono::microseconds>(operation.longest[hop]).count()) /
                1000.0;
            std::snprintf(line, sizeof line, "hop %s %s: %llu, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                          name.c_str(), kHopNames[hop], (unsigned long long)total, at(0.50), at(0.99),
                          longest);
            out += line;
        }
    }
    return out;
}

} // namespace pavonex::server
