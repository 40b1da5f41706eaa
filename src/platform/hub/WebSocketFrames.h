#pragma once

// WebSocket framing (RFC 6455) over a byte stream, for both ends of the hub: messages are read
// and written as UTF-8 bytes as they travel, with no detour through UTF-16 strings, and a
// message that arrives in one frame is handed over in place, without a copy.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pavonex::hub::ws {

enum class Opcode : std::uint8_t {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// Close codes this layer gives when it stops reading.
constexpr std::uint16_t kCloseNormal = 1000;
constexpr std::uint16_t kCloseProtocolError = 1002;
constexpr std::uint16_t kCloseInvalidPayload = 1007; // text that is not UTF-8
constexpr std::uint16_t kCloseTooBig = 1009;
constexpr std::uint16_t kCloseNoStatus = 1005; // a close frame without a code

// Reads frames from the bytes of one connection into whole messages and control frames.
class FrameReader
{
public:
    enum class Masking {
        Required,  // a server reading a client: every frame must be masked
        Forbidden, // a client reading a server: no frame may be
    };

    struct Event
    {
        enum Kind { NeedMore, Message, Ping, Pong, Close, Error } kind = NeedMore;
        Opcode type = Opcode::Text; // Message: Text or Binary
        // Message, Ping, Pong: the payload; Close: its reason. Valid until the next feed() or next().
        std::string_view payload;
        std::uint16_t closeCode = kCloseNoStatus; // Close: the peer's code; Error: the code to close with
        std::string error;                        // Error: what was wrong
    };

    FrameReader(Masking masking, std::size_t maxMessageBytes);

    // Appends bytes as they came from the socket.
    void feed(std::string_view bytes);
    // The next complete message or control frame, or NeedMore. After an Error the reader stays
    // failed: every further call gives the same Error.
    Event next();

    // Bytes received and not yet handed over (a partial frame, a partial message).
    std::size_t buffered() const { return m_buffer.size() - m_read + m_message.size(); }

private:
    Event fail(std::uint16_t code, std::string why);
    void compact();

    Masking m_masking;
    std::size_t m_maxMessage;
    std::string m_buffer; // bytes from the socket; m_read is where the next frame starts
    std::size_t m_read = 0;
    std::string m_message;     // the fragments so far of a message sent in several frames
    bool m_fragmented = false; // a message is under way in fragments
    Opcode m_fragmentType = Opcode::Text;
    std::size_t m_consumed = 0; // bytes of the buffer handed over by the last event, dropped next time
    std::optional<Event> m_failed;
};

// Appends one frame: FIN set, payload masked with maskKey when one is given (a client's frames).
void appendFrame(std::string &out, Opcode opcode, std::string_view payload,
                 std::optional<std::uint32_t> maskKey = std::nullopt);
// A close frame's payload: the code and a reason, cut to fit a control frame (123 bytes).
std::string closePayload(std::uint16_t code, std::string_view reason);

// Sec-WebSocket-Accept for a Sec-WebSocket-Key.
std::string acceptKey(std::string_view key);

// Whether the bytes are well-formed UTF-8.
bool isUtf8(std::string_view bytes);

} // namespace pavonex::hub::ws
