#pragma once

// Shared by the fuzz targets: quiet logs, a failed property that stops the run, and a reader that
// takes the leading bytes of an input as choices for the target.

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pavonex::fuzz {

// Qt messages are formatted as usual (that code runs on outside input too) and then dropped, so a
// run is not slowed by millions of log lines. PAVONEX_FUZZ_LOG=1 keeps them, for replaying one input.
inline void quietLogs()
{
    static const bool done = [] {
        if (!qEnvironmentVariableIsSet("PAVONEX_FUZZ_LOG"))
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)done;
}

[[noreturn]] inline void propertyFailed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: fuzz property failed: %s\n", file, line, condition);
    std::abort();
}

// A hub record as the writers give it, without the record separator (0x1E) that ends it.
inline std::string withoutRecordSeparator(std::string record)
{
    if (record.empty() || record.back() != '\x1e')
        propertyFailed("a written hub record ends with the record separator", __FILE__, __LINE__);
    record.pop_back();
    return record;
}

// Input bytes, read from the front: choices first, the rest as the text under test.
class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    // One byte (0 when the input is used up).
    std::uint8_t takeByte()
    {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    // Up to n bytes as text.
    std::string_view takeText(std::size_t n)
    {
        const std::size_t count = std::min(n, m_size);
        const std::string_view text(reinterpret_cast<const char *>(m_data), count);
        m_data += count;
        m_size -= count;
        return text;
    }
    std::string_view rest() { return takeText(m_size); }
    bool empty() const { return m_size == 0; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
};

} // namespace pavonex::fuzz

// A property every accepted input must keep; a failure aborts, so the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::pavonex::fuzz::propertyFailed(#condition, __FILE__, __LINE__);                                 \
    } while (false)
