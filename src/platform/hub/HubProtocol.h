#pragma once

// The JSON hub protocol of SignalR Core, shared by the client connection and the local server:
// record framing on 0x1E, reading hub messages and handshakes, writing them. No Qt objects, so
// both ends and the benchmarks use the same code on their hot paths.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace simdjson::dom {
class element;
} // namespace simdjson::dom

namespace pavonex::hub {

inline constexpr char kRecordSeparator = '\x1e';
inline constexpr std::size_t kDefaultMaxRecordSize = 32 * 1024;

// Hub message types. Unknown values are kept in HubMessage::type so callers can ignore them.
enum MessageType : int {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
    Ack = 8,
    Sequence = 9,
};

struct HubMessage
{
    int type = 0;
    std::optional<std::string> invocationId; // types 1-5; absent on a non-blocking invocation
    std::string target;                      // types 1 and 4
    std::vector<std::string> arguments;      // types 1 and 4: each argument's exact JSON text
    // Types 1 and 4 read by a MessageParser: the same arguments as values already parsed, so a
    // reader need not parse their text again. Valid while the message is being handled (until the
    // parser reads its next record); null otherwise, and in a message read by parseMessage.
    const simdjson::dom::element *argumentValues = nullptr;
    std::vector<std::string> streamIds;     // types 1 and 4, rarely present
    std::optional<std::string> result;      // type 3: exact JSON text ("null" when null), absent = void
    std::optional<std::string> item;        // type 2: exact JSON text
    std::optional<std::string> error;       // types 3 and 7
    bool allowReconnect = false;            // type 7
    std::optional<std::int64_t> sequenceId; // types 8 and 9

    bool isKnownType() const { return type >= Invocation && type <= Sequence; }
};

// A value or the reason why there is none.
template <typename T>
struct Parsed
{
    std::optional<T> value;
    std::string error;

    explicit operator bool() const { return value.has_value(); }
    const T &operator*() const { return *value; }
    const T *operator->() const { return &*value; }
    static Parsed failure(std::string why) { return Parsed{std::nullopt, std::move(why)}; }
};

// Splits the bytes of WebSocket messages (text or binary, as they arrive) into records. A record
// may span several messages; the incomplete tail is kept until its separator arrives.
class RecordBuffer
{
public:
    explicit RecordBuffer(std::size_t maxRecordSize = kDefaultMaxRecordSize) : m_maxRecordSize(maxRecordSize)
    {}

    // Calls onRecord(std::string_view record) for every complete record, separator excluded, in
    // order. onRecord returns false to stop: the rest of these bytes and the tail are dropped.
    // Returns false when a record is longer than the maximum; the buffer is then cleared and
    // overflowed() stays true.
    template <typename OnRecord>
    bool feed(std::string_view bytes, OnRecord &&onRecord);

    std::size_t pendingSize() const { return m_tail.size(); }
    std::size_t maxRecordSize() const { return m_maxRecordSize; }
    void setMaxRecordSize(std::size_t size) { m_maxRecordSize = size; }
    bool overflowed() const { return m_overflowed; }
    void clear()
    {
        m_tail.clear();
        m_overflowed = false;
    }

private:
    bool overflow()
    {
        m_tail.clear();
        m_overflowed = true;
        return false;
    }

    std::string m_tail;
    std::size_t m_maxRecordSize;
    bool m_overflowed = false;
};

// Reads hub messages. Keeps its parsers and buffers between calls; one per thread or connection.
class MessageParser
{
public:
    MessageParser();
    ~MessageParser();
    MessageParser(const MessageParser &) = delete;
    MessageParser &operator=(const MessageParser &) = delete;

    // Reads one record (separator excluded) into out, reusing out's storage. On failure returns
    // false with the reason in error; out is then unspecified. Unknown properties are ignored;
    // an unknown type value is returned as it is, with no other field read.
    bool parse(std::string_view record, HubMessage &out, std::string &error);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// One-off reading with a parser kept per thread.
Parsed<HubMessage> parseMessage(std::string_view record);

struct HandshakeRequest
{
    std::string protocol;
    std::int64_t version = 0;
};

struct HandshakeResponse
{
    std::optional<std::string> error; // absent: the handshake succeeded
};

// Handshake records, separator excluded. A response that carries "type" is refused (it is a hub
// message, not a handshake answer); unknown properties are ignored.
Parsed<HandshakeRequest> parseHandshakeRequest(std::string_view record);
Parsed<HandshakeResponse> parseHandshakeResponse(std::string_view record);

// True when text is one complete, valid JSON value (for objects: isJsonObject). Raw JSON handed to
// the writers must pass this; the writers copy it verbatim.
bool isValidJson(std::string_view text);
bool isJsonObject(std::string_view text);

// Writers. Each append* adds one whole record, separator included, to out, so several records can
// share one WebSocket message. Raw JSON arguments and results are copied as they are.
void appendJsonString(std::string &out, std::string_view utf8); // quoted and escaped
void appendInvocation(std::string &out, std::string_view target, std::span<const std::string_view> arguments,
                      std::optional<std::string_view> invocationId = std::nullopt);
void appendCompletionResult(std::string &out, std::string_view invocationId, std::string_view resultJson);
void appendCompletionVoid(std::string &out, std::string_view invocationId);
void appendCompletionError(std::string &out, std::string_view invocationId, std::string_view error);
void appendPing(std::string &out);
void appendClose(std::string &out, std::optional<std::string_view> error = std::nullopt,
                 bool allowReconnect = false);
void appendHandshakeRequest(std::string &out, std::string_view protocol = "json", int version = 1);
void appendHandshakeResponse(std::string &out, std::optional<std::string_view> error = std::nullopt);

// The same, as a fresh record.
std::string writeInvocation(std::string_view target, std::initializer_list<std::string_view> arguments,
                            std::optional<std::string_view> invocationId = std::nullopt);
std::string writeCompletionResult(std::string_view invocationId, std::string_view resultJson);
std::string writeCompletionVoid(std::string_view invocationId);
std::string writeCompletionError(std::string_view invocationId, std::string_view error);
std::string writePing();
std::string writeClose(std::optional<std::string_view> error = std::nullopt, bool allowReconnect = false);
std::string writeHandshakeRequest(std::string_view protocol = "json", int version = 1);
std::string writeHandshakeResponse(std::optional<std::string_view> error = std::nullopt);

// The name of a message type ("Invocation", ..., "Unknown(42)").
std::string typeName(int type);

// One line for the log: kind, invocation id, target and argument count. Never the arguments,
// result or error text, which may carry credentials.
std::string summary(const HubMessage &message);

template <typename OnRecord>
bool RecordBuffer::feed(std::string_view bytes, OnRecord &&onRecord)
{
    if (m_overflowed)
        return false;
    std::size_t pos = 0;
    if (!m_tail.empty()) {
        const std::size_t sep = bytes.find(kRecordSeparator);
        if (sep == std::string_view::npos) {
            if (m_tail.size() + bytes.size() > m_maxRecordSize)
                return overflow();
            m_tail.append(bytes);
            return true;
        }
        if (m_tail.size() + sep > m_maxRecordSize)
            return overflow();
        m_tail.append(bytes.substr(0, sep));
        // The record is handed over from a local so that onRecord may feed or clear this buffer.
        std::string record;
        record.swap(m_tail);
        if (!onRecord(std::string_view(record)))
            return true;
        pos = sep + 1;
    }
    while (pos < bytes.size()) {
        const std::size_t sep = bytes.find(kRecordSeparator, pos);
        if (sep == std::string_view::npos) {
            if (bytes.size() - pos > m_maxRecordSize)
                return overflow();
            m_tail.assign(bytes.substr(pos));
            return true;
        }
        if (sep - pos > m_maxRecordSize)
            return overflow();
        if (!onRecord(bytes.substr(pos, sep - pos)))
            return true;
        pos = sep + 1;
    }
    return true;
}

} // namespace pavonex::hub
