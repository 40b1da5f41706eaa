/*
 * Turns a connection's raw bytes into whole WebSocket messages and control frames, and writes
 * frames for the way back. Bytes are queued by feed(), then next() is called until it answers
 * NeedMore; each call checks one header at a time and consumes a frame only once all of it has
 * arrived. An unfragmented payload is returned as a view into the receive buffer, while fragments
 * are gathered in a second buffer first. The first protocol error is stored and ends reading for
 * good.
 */
#include "platform/hub/WebSocketFrames.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <simdjson.h>

#include <cstring>

namespace pavonex::hub::ws {

namespace {

constexpr std::uint8_t kFin = 0x80;
constexpr std::uint8_t kReservedBits = 0x70;
constexpr std::uint8_t kOpcodeBits = 0x0F;
constexpr std::uint8_t kMaskBit = 0x80;
constexpr std::size_t kMaxControlPayload = 125;
// Compacting the buffer moves what is left of it; below this much handed-over data it waits.
constexpr std::size_t kCompactAfter = 64 * 1024;

bool isControl(std::uint8_t opcode)
{
    return opcode >= 0x8;
}

bool isKnown(std::uint8_t opcode)
{
    return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xA);
}

// The codes a peer may put in a close frame.
bool isSendableCloseCode(std::uint16_t code)
{
    if (code >= 3000 && code <= 4999)
        return true;
    // 1005 and 1006 only report a condition locally and never travel in a frame, so receiving one
    // is an error.
    return code >= 1000 && code <= 1014 && code != 1004 && code != 1005 && code != 1006;
}

// XOR is its own inverse, so this both masks and unmasks. The key index starts at 0, so data must
// begin at the payload's first byte.
void unmask(char *data, std::size_t size, const unsigned char key[4])
{
    for (std::size_t i = 0; i < size; ++i)
        data[i] = char(static_cast<unsigned char>(data[i]) ^ key[i & 3]);
}

} // namespace

FrameReader::FrameReader(Masking masking, std::size_t maxMessageBytes)
    : m_masking(masking), m_maxMessage(maxMessageBytes)
{}

void FrameReader::feed(std::string_view bytes)
{
    // Compacting or appending may move the buffer's bytes, which is why payload views from next()
    // end here.
    compact();
    m_buffer.append(bytes);
}

void FrameReader::compact()
{
    if (m_read == m_buffer.size()) {
        m_buffer.clear();
        // Requiring half the buffer to be consumed means an erase never moves more bytes than it
        // drops. With 70000 read of 100000, 30000 are moved; with 70000 read of 200000, it waits.
        m_read = 0;
    } else if (m_read >= kCompactAfter && m_read * 2 >= m_buffer.size()) {
        m_buffer.erase(0, m_read);
        m_read = 0;
    }
}

FrameReader::Event FrameReader::fail(std::uint16_t code, std::string why)
{
    Event event;
    event.kind = Event::Error;
    event.closeCode = code;
    event.error = std::move(why);
    m_failed = event;
    return event;
}

FrameReader::Event FrameReader::next()
{
    if (m_failed)
        return *m_failed;
    // The message handed over last time was read from the fragments' buffer.
    if (!m_fragmented && !m_message.empty())
        m_message.clear();

    // Fragments of a message are gathered in one go, however many there are.
    for (;;) {
        // Until m_read advances below, returning an empty Event (NeedMore) consumes nothing: the
        // same header is read again from its start on the next call.
        const std::size_t available = m_buffer.size() - m_read;
        if (available < 2)
            return {};
        const auto *head = reinterpret_cast<const unsigned char *>(m_buffer.data() + m_read);
        const std::uint8_t first = head[0];
        const std::uint8_t second = head[1];
        const std::uint8_t opcode = first & kOpcodeBits;
        const bool fin = (first & kFin) != 0;
        const bool masked = (second & kMaskBit) != 0;

        if (first & kReservedBits)
            return fail(kCloseProtocolError, "a frame with reserved bits set");
        if (!isKnown(opcode))
            return fail(kCloseProtocolError, "a frame of unknown opcode " + std::to_string(opcode));
        if (masked != (m_masking == Masking::Required))
            return fail(kCloseProtocolError,
                        masked ? "a masked frame from the server" : "an unmasked frame from a client");

        std::size_t headerSize = 2;
        std::uint64_t length = second & 0x7F;
        if (length == 126) {
            if (available < 4)
                return {};
            // The extended length is big-endian: bytes 0x01 0x00 give 256.
            length = (std::uint64_t(head[2]) << 8) | head[3];
            headerSize = 4;
        } else if (length == 127) {
            if (available < 10)
                return {};
            length = 0;
            for (int i = 0; i < 8; ++i)
                length = (length << 8) | head[2 + i];
            if (length >> 63)
                return fail(kCloseProtocolError, "a frame length with its top bit set");
            headerSize = 10;
        }

        // Control frames may arrive between the fragments of a message, so they skip the fragment
        // checks and leave m_message alone.
        if (isControl(opcode)) {
            if (!fin)
                return fail(kCloseProtocolError, "a fragmented control frame");
            if (length > kMaxControlPayload)
                return fail(kCloseProtocolError, "a control frame over 125 bytes");
        } else {
            if (opcode == std::uint8_t(Opcode::Continuation) && !m_fragmented)
                return fail(kCloseProtocolError, "a continuation frame with no message under way");
            if (opcode != std::uint8_t(Opcode::Continuation) && m_fragmented)
                return fail(kCloseProtocolError, "a new message before the last one's final fragment");
            // Too long is known from the header: the close comes before the payload is waited for.
            const std::uint64_t total = (m_fragmented ? m_message.size() : 0) + length;
            // With 20000 bytes gathered and a limit of 32768, a fragment of 15000 fails here, as
            // the total would be 35000. Passing also means the length fits std::size_t when it is
            // narrowed below.
            if (total > m_maxMessage)
                return fail(kCloseTooBig, "a message of " + std::to_string(total) +
                                              " bytes, over the limit of " + std::to_string(m_maxMessage));
        }

        unsigned char key[4] = {0, 0, 0, 0};
        if (masked) {
            if (available < headerSize + 4)
                return {};
            std::memcpy(key, head + headerSize, 4);
            headerSize += 4;
        }
        // The checks above ensure available is at least headerSize, so the subtraction cannot
        // wrap.
        if (available - headerSize < length)
            return {};

        char *payload = m_buffer.data() + m_read + headerSize;
        const std::size_t size = std::size_t(length);
        if (masked)
            unmask(payload, size, key);
        // The payload was unmasked in place, so the frame must be stepped over now; reading it a
        // second time would mask it again.
        m_read += headerSize + size;
        const std::string_view bytes(payload, size);

        Event event;
        switch (Opcode(opcode)) {
        case Opcode::Ping:
        case Opcode::Pong:
            event.kind = Opcode(opcode) == Opcode::Ping ? Event::Ping : Event::Pong;
            event.payload = bytes;
            return event;
        case Opcode::Close:
            event.kind = Event::Close;
            // A close payload is either empty, leaving closeCode at kCloseNoStatus, or starts with
            // a two-byte code: 0x03 0xE8 is 1000.
            if (size == 1)
                return fail(kCloseProtocolError, "a close frame of one byte");
            if (size >= 2) {
                event.closeCode = std::uint16_t((std::uint8_t(bytes[0]) << 8) | std::uint8_t(bytes[1]));
                if (!isSendableCloseCode(event.closeCode))
                    return fail(kCloseProtocolError, "a close code of " + std::to_string(event.closeCode));
                event.payload = bytes.substr(2);
                if (!isUtf8(event.payload))
                    return fail(kCloseInvalidPayload, "a close reason that is not UTF-8");
            }
            return event;
        case Opcode::Continuation:
            m_message.append(bytes);
            if (!fin)
                continue;
            // Clearing the flag lets the next call to next() empty m_message; until then the
            // returned payload points into it.
            m_fragmented = false;
            event.type = m_fragmentType;
            event.payload = m_message;
            break;
        case Opcode::Text:
        case Opcode::Binary:
            if (!fin) {
                m_fragmented = true;
                m_fragmentType = Opcode(opcode);
                // Fragments are copied because feed() may move or drop the consumed part of
                // m_buffer before the final one arrives.
                m_message.assign(bytes);
                continue;
            }
            event.type = Opcode(opcode);
            event.payload = bytes;
            break;
        }
        // Checked on the whole message, since a character may be split between two fragments.
        if (event.type == Opcode::Text && !isUtf8(event.payload))
            return fail(kCloseInvalidPayload, "a text message that is not UTF-8");
        event.kind = Event::Message;
        return event;
    }
}

void appendFrame(std::string &out, Opcode opcode, std::string_view payload,
                 std::optional<std::uint32_t> maskKey)
{
    const std::size_t size = payload.size();
    out.push_back(char(kFin | std::uint8_t(opcode)));
    const std::uint8_t maskBit = maskKey ? kMaskBit : 0;
    // The shortest length form is used: up to 125 in the second byte itself, up to 65535 in two
    // more bytes, otherwise in eight. A size of 300 is written as 126, 0x01, 0x2C.
    if (size < 126) {
        out.push_back(char(maskBit | std::uint8_t(size)));
    } else if (size <= 0xFFFF) {
        out.push_back(char(maskBit | 126));
        out.push_back(char(size >> 8));
        out.push_back(char(size & 0xFF));
    } else {
        out.push_back(char(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(char((std::uint64_t(size) >> shift) & 0xFF));
    }
    if (!maskKey) {
        out.append(payload);
        return;
    }
    const unsigned char key[4] = {std::uint8_t(*maskKey >> 24), std::uint8_t(*maskKey >> 16),
                                  std::uint8_t(*maskKey >> 8), std::uint8_t(*maskKey)};
    out.append(reinterpret_cast<const char *>(key), 4);
    // An offset is kept rather than a pointer, since the append may reallocate out. Masking then
    // works on the copy and leaves the caller's payload untouched.
    const std::size_t at = out.size();
    out.append(payload);
    unmask(out.data() + at, size, key);
}

std::string closePayload(std::uint16_t code, std::string_view reason)
{
    std::string out;
    out.push_back(char(code >> 8));
    out.push_back(char(code & 0xFF));
    // Cut on a character's start, so the reason stays UTF-8.
    std::size_t keep = std::min(reason.size(), kMaxControlPayload - 2);
    // reason[keep] is the first byte left out; if it is a continuation byte, the cut splits a
    // character. For a three-byte character at 122 to 124, keep goes from 123 to 122 and the whole
    // character is dropped.
    while (keep > 0 && keep < reason.size() && (std::uint8_t(reason[keep]) & 0xC0) == 0x80)
        --keep;
    out.append(reason.substr(0, keep));
    return out;
}

std::string acceptKey(std::string_view key)
{
    QByteArray input(key.data(), qsizetype(key.size()));
    // The fixed GUID that RFC 6455 has both ends append. The key is hashed as the text received,
    // without Base64 decoding.
    input.append("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
    const QByteArray accept = QCryptographicHash::hash(input, QCryptographicHash::Sha1).toBase64();
    return accept.toStdString();
}

bool isUtf8(std::string_view bytes)
{
    return simdjson::validate_utf8(bytes.data(), bytes.size());
}

} // namespace pavonex::hub::ws
