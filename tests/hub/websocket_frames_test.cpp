// WebSocket framing: what one end writes the other reads back whole, however the bytes are cut,
// and every frame a peer may not send stops the reader with the close code it deserves.

#include "platform/hub/WebSocketFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pavonex::hub::ws;
using Kind = FrameReader::Event::Kind;

namespace {

constexpr std::size_t kLimit = 1 << 20;

std::string frame(Opcode opcode, std::string_view payload, bool masked)
{
    std::string out;
    appendFrame(out, opcode, payload, masked ? std::optional<std::uint32_t>(0x37FA213D) : std::nullopt);
    return out;
}

// A frame written by hand, for what appendFrame never writes (no FIN, reserved bits, ...).
std::string rawFrame(std::uint8_t first, std::string_view payload, bool masked = false)
{
    std::string out;
    out.push_back(char(first));
    out.push_back(char((masked ? 0x80 : 0) | payload.size()));
    if (masked)
        out.append(4, '\0'); // a zero key leaves the payload as it is
    out.append(payload);
    return out;
}

// Everything the reader gives for the bytes, fed in pieces of `step` bytes (0: all at once).
std::vector<FrameReader::Event> readAll(FrameReader &reader, const std::string &bytes, std::size_t step = 0)
{
    std::vector<FrameReader::Event> events;
    auto drain = [&] {
        for (;;) {
            FrameReader::Event event = reader.next();
            if (event.kind == Kind::NeedMore)
                return;
            // Payloads are views into the reader: copied before the next call.
            event.error += std::string(event.payload);
            event.payload = {};
            events.push_back(event);
            if (event.kind == Kind::Error)
                return;
        }
    };
    if (step == 0)
        step = bytes.size() ? bytes.size() : 1;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        reader.feed(std::string_view(bytes).substr(at, step));
        drain();
        if (!events.empty() && events.back().kind == Kind::Error)
            break;
    }
    return events;
}

} // namespace

TEST(WebSocketFrames, MessagesOfEveryLengthClassComeBackWholeHoweverTheBytesAreCut)
{
    const std::size_t sizes[] = {0, 1, 125, 126, 127, 65535, 65536, 200000};
    for (bool masked : {false, true})
        for (std::size_t size : sizes)
            for (std::size_t step : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(4096)}) {
                if (step == 1 && size > 70000)
                    continue; // byte by byte through 200 KB says nothing the 65 536 case does not
                std::string text(size, 'x');
                for (std::size_t i = 0; i < size; ++i)
                    text[i] = char('a' + (i * 7) % 26);
                const std::string bytes = frame(Opcode::Text, text, masked) +
                                          frame(Opcode::Binary, std::string("\0\xff", 2), masked);
                FrameReader reader(masked ? FrameReader::Masking::Required : FrameReader::Masking::Forbidden,
                                   kLimit);
                const auto events = readAll(reader, bytes, step);
                SCOPED_TRACE(testing::Message()
                             << "masked " << masked << " size " << size << " step " << step);
                ASSERT_EQ(events.size(), 2u);
                EXPECT_EQ(events[0].kind, Kind::Message);
                EXPECT_EQ(events[0].type, Opcode::Text);
                EXPECT_EQ(events[0].error, text);
                EXPECT_EQ(events[1].type, Opcode::Binary);
                EXPECT_EQ(events[1].error, std::string("\0\xff", 2));
                EXPECT_EQ(reader.buffered(), 0u);
            }
}

TEST(WebSocketFrames, FragmentsAreJoinedAndControlFramesBetweenThemComeAtOnce)
{
    // "Việt" split inside its two-byte letter: each fragment alone is not UTF-8, the message is.
    const std::string word = "Vi\xe1\xbb\x87t";
    std::string bytes = rawFrame(0x01, word.substr(0, 3)) + rawFrame(0x89, "ping?") +
                        rawFrame(0x00, word.substr(3, 1)) + rawFrame(0x80, word.substr(4)) +
                        frame(Opcode::Close, closePayload(1000, "bye"), false);
    FrameReader reader(FrameReader::Masking::Forbidden, kLimit);
    const auto events = readAll(reader, bytes, 1);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::Ping);
    EXPECT_EQ(events[0].error, "ping?");
    EXPECT_EQ(events[1].kind, Kind::Message);
    EXPECT_EQ(events[1].error, word);
    EXPECT_EQ(events[2].kind, Kind::Close);
    EXPECT_EQ(events[2].closeCode, 1000);
    EXPECT_EQ(events[2].error, "bye");
}

TEST(WebSocketFrames, AMillionEmptyFragmentsAreReadWithoutDeepCalls)
{
    std::string bytes = rawFrame(0x01, "a");
    for (int i = 0; i < 1000000; ++i)
        bytes += rawFrame(0x00, "");
    bytes += rawFrame(0x80, "b");
    FrameReader reader(FrameReader::Masking::Forbidden, kLimit);
    const auto events = readAll(reader, bytes);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].error, "ab");
}

TEST(WebSocketFrames, FramesAPeerMayNotSendStopTheReaderWithTheirCloseCode)
{
    struct Case
    {
        const char *what;
        std::string bytes;
        FrameReader::Masking masking;
        std::uint16_t code;
    };
    const auto server = FrameReader::Masking::Forbidden;
    const auto client = FrameReader::Masking::Required;
    std::string tooLongHeader;
    tooLongHeader.push_back(char(0x82));
    tooLongHeader.push_back(char(127));
    for (int i = 0; i < 8; ++i)
        tooLongHeader.push_back(char(i == 4 ? 0x01 : 0)); // 4 GB, and no payload sent
    std::string topBit = tooLongHeader;
    topBit[2] = char(0x80);
    const Case cases[] = {
        {"reserved bits", rawFrame(0xC1, "x"), server, kCloseProtocolError},
        {"unknown opcode", rawFrame(0x83, "x"), server, kCloseProtocolError},
        {"masked frame from the server", rawFrame(0x81, "x", true), server, kCloseProtocolError},
        {"unmasked frame from a client", rawFrame(0x81, "x"), client, kCloseProtocolError},
        {"fragmented ping", rawFrame(0x09, "x"), server, kCloseProtocolError},
        {"control frame over 125 bytes", frame(Opcode::Ping, std::string(126, 'p'), false), server,
         kCloseProtocolError},
        {"continuation with nothing under way", rawFrame(0x80, "x"), server, kCloseProtocolError},
        {"new message inside a fragmented one", rawFrame(0x01, "x") + rawFrame(0x81, "y"), server,
         kCloseProtocolError},
        {"over the limit, known from the header alone", tooLongHeader, server, kCloseTooBig},
        {"length with its top bit", topBit, server, kCloseProtocolError},
        {"fragments adding up over the limit",
         rawFrame(0x02, std::string(100, 'a')) + frame(Opcode::Continuation, std::string(kLimit, 'b'), false),
         server, kCloseTooBig},
        {"text that is not UTF-8", rawFrame(0x81, "ok\xc3("), server, kCloseInvalidPayload},
        {"fragmented text that ends inside a letter", rawFrame(0x01, "ok") + rawFrame(0x80, "\xe1\xbb"),
         server, kCloseInvalidPayload},
        {"close of one byte", rawFrame(0x88, "\x03"), server, kCloseProtocolError},
        {"close code no peer may send", frame(Opcode::Close, closePayload(1005, ""), false), server,
         kCloseProtocolError},
        {"close code below the range", frame(Opcode::Close, closePayload(999, ""), false), server,
         kCloseProtocolError},
        {"close reason not UTF-8", frame(Opcode::Close, closePayload(1000, "\xff"), false), server,
         kCloseInvalidPayload},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FrameReader reader(c.masking, kLimit);
        const auto events = readAll(reader, c.bytes);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, Kind::Error);
        EXPECT_EQ(events.back().closeCode, c.code);
        // The reader stays failed, whatever comes next.
        reader.feed(frame(Opcode::Text, "fine", c.masking == client));
        EXPECT_EQ(reader.next().kind, Kind::Error);
    }
}

TEST(WebSocketFrames, ClosePayloadsAndHandshakeKeys)
{
    FrameReader reader(FrameReader::Masking::Forbidden, kLimit);
    const auto events =
        readAll(reader, frame(Opcode::Close, "", false) +
                            frame(Opcode::Close, closePayload(4000, std::string(200, 'z')), false));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].closeCode, kCloseNoStatus);
    EXPECT_EQ(events[1].closeCode, 4000);
    EXPECT_EQ(events[1].error.size(), 123u);
    // A reason cut to fit keeps its letters whole.
    std::string letters;
    for (int i = 0; i < 60; ++i)
        letters += "\xe1\xbb\x87";
    EXPECT_TRUE(isUtf8(closePayload(1000, letters).substr(2)));
    EXPECT_EQ(acceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}
