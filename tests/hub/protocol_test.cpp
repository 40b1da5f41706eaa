/*
 * Checks the hub's JSON text protocol without any network, from raw bytes to message fields and
 * back. Incoming text is first cut into records at the 0x1e separator, with an unfinished tail
 * kept for the next message, and each record is then parsed without its separator. The tables
 * cover accepted records, refused ones with part of their error, and the exact bytes that the
 * write functions produce. Round trips then join the two directions: what is written, less its
 * last byte, must parse back to the same strings and argument text. The end covers handshakes,
 * bare JSON checks and the one-line summary of a message.
 */
#include "platform/hub/HubProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pavonex::hub;

namespace {

// Feeds the messages in order into one buffer, so a tail left by one is continued by the next. The
// result in ok is true only if every feed succeeded.
std::vector<std::string> feedAll(RecordBuffer &buffer, const std::vector<std::string> &messages,
                                 bool *ok = nullptr)
{
    std::vector<std::string> records;
    bool allOk = true;
    for (const std::string &message : messages)
        allOk = buffer.feed(message, [&](std::string_view r) {
            // Copied into a string of its own, because the view is only relied on during the
            // callback while the list is compared later.
            records.emplace_back(r);
            return true;
        }) && allOk;
    if (ok)
        *ok = allOk;
    return records;
}

// ---- Framing ----

struct FramingCase
{
    const char *name;
    std::vector<std::string> messages;
    std::vector<std::string> records;
    // Bytes left in the buffer after the last message because no separator has followed them yet.
    std::size_t pending;
};

class FramingTest : public ::testing::TestWithParam<FramingCase>
{};

// Compares the records, the success flag and the size of the tail, so a tail that is wrongly
// dropped or reported is noticed even when the records are right.
TEST_P(FramingTest, SplitsOnSeparatorAndKeepsTail)
{
    const FramingCase &c = GetParam();
    RecordBuffer buffer;
    bool ok = false;
    EXPECT_EQ(feedAll(buffer, c.messages, &ok), c.records);
    EXPECT_TRUE(ok);
    EXPECT_EQ(buffer.pendingSize(), c.pending);
}

// In "tail_kept" the text after the separator is {"b" and so 4 bytes stay pending. Two separators
// in a row give two empty records, not none, while an empty message gives no record at all. A
// separator arriving alone completes the tail from the message before.
INSTANTIATE_TEST_SUITE_P(
    Records, FramingTest,
    ::testing::Values(FramingCase{"one", {"{\"type\":6}\x1e"}, {"{\"type\":6}"}, 0},
                      FramingCase{"three_in_one_message",
                                  {"{\"a\":1}\x1e{\"b\":2}\x1e{\"c\":3}\x1e"},
                                  {"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"},
                                  0},
                      FramingCase{"split_over_three", {"{\"type\"", ":6", "}\x1e"}, {"{\"type\":6}"}, 0},
                      FramingCase{"tail_kept", {"{\"a\":1}\x1e{\"b\""}, {"{\"a\":1}"}, 4},
                      FramingCase{"tail_then_more_records",
                                  {"{\"a\"", ":1}\x1e{\"b\":2}\x1e{"},
                                  {"{\"a\":1}", "{\"b\":2}"},
                                  1},
                      FramingCase{"separator_alone_ends_tail", {"{}", "\x1e"}, {"{}"}, 0},
                      FramingCase{"empty_record_is_reported", {"\x1e\x1e"}, {"", ""}, 0},
                      FramingCase{"empty_message", {""}, {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The limit applies to a record, however it is split into messages.
TEST(RecordBufferTest, RecordOverMaximumOverflowsWhetherWholeOrSplit)
{
    const std::string big(101, 'x');
    // One record of 101 bytes in three forms: whole, as 60 + 41 bytes with no separator yet, and
    // as 60 + 41 bytes behind a finished "{}". The second must fail without waiting for a
    // separator, or a tail could grow without end.
    for (const std::vector<std::string> &messages :
         {std::vector<std::string>{big + "\x1e"},
          {big.substr(0, 60), big.substr(60)},
          {"{}\x1e" + big.substr(0, 60), big.substr(60) + "\x1e"}}) {
        RecordBuffer buffer(100);
        bool ok = true;
        feedAll(buffer, messages, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(buffer.overflowed());
        // An overflow also discards what was collected, so the oversized text is not kept in
        // memory.
        EXPECT_EQ(buffer.pendingSize(), 0u);
    }
    // Exactly 100 bytes still pass, which shows that the limit is inclusive and that the separator
    // is not counted.
    RecordBuffer exact(100);
    bool ok = false;
    EXPECT_EQ(feedAll(exact, {std::string(100, 'y') + "\x1e"}, &ok).size(), 1u);
    EXPECT_TRUE(ok);
}

TEST(RecordBufferTest, StoppingDropsTheRestOfTheMessage)
{
    RecordBuffer buffer;
    int seen = 0;
    // The callback raises seen to 1 and returns 1 < 1, which is false, so it stops at the first
    // record. The second record is not reported, and the unfinished {"c" is not kept as a tail
    // either.
    buffer.feed("{\"a\":1}\x1e{\"b\":2}\x1e{\"c\"", [&](std::string_view) { return ++seen < 1; });
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(buffer.pendingSize(), 0u);
}

// ---- Reading messages ----

struct ParseCase
{
    const char *name;
    std::string record;
    int type = 0;
    std::optional<std::string> invocationId = {};
    std::string target = {};
    // Each argument is held as its raw JSON text, not as a decoded value, so a string argument
    // includes its quotes.
    std::vector<std::string> arguments = {};
    // No value means the completion had no result; the text "null" means it had one, and it was
    // null.
    std::optional<std::string> result = {};
    std::optional<std::string> error = {};
    bool allowReconnect = false;
};

class ParseTest : public ::testing::TestWithParam<ParseCase>
{};

// Every field is compared in every row, so a value that lands in the wrong field is caught as well
// as one that is missing.
TEST_P(ParseTest, ReadsFields)
{
    const ParseCase &c = GetParam();
    const Parsed<HubMessage> parsed = parseMessage(c.record);
    // Stops here on failure, since the lines below read through the parsed value.
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_EQ(parsed->type, c.type);
    EXPECT_EQ(parsed->invocationId, c.invocationId);
    EXPECT_EQ(parsed->target, c.target);
    EXPECT_EQ(parsed->arguments, c.arguments);
    EXPECT_EQ(parsed->result, c.result);
    EXPECT_EQ(parsed->error, c.error);
    EXPECT_EQ(parsed->allowReconnect, c.allowReconnect);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ParseTest,
    ::testing::Values(
        ParseCase{
            "invocation_with_id",
            R"({"type":1,"invocationId":"0","target":"ClientRequest","arguments":[{"OperationCode":"X"}]})",
            1,
            "0",
            "ClientRequest",
            {R"({"OperationCode":"X"})"}},
        ParseCase{"type_last_as_js_sends",
                  R"({"target":"ClientRequest","arguments":[{"a":[1,2]}],"invocationId":"7","type":1})",
                  1,
                  "7",
                  "ClientRequest",
                  {R"({"a":[1,2]})"}},
        ParseCase{"keys_shuffled_no_id_headers_and_unknown_ignored",
                  R"({"arguments":[],"headers":{"h":"v"},"foo":{"x":[true]},"type":1,"target":"NOTIFY"})",
                  1,
                  std::nullopt,
                  "NOTIFY",
                  {}},
        ParseCase{
            "arguments_keep_their_exact_text",
            "{\"type\":1,\"target\":\"T\",\"arguments\":[ { \"a\" : 1 } , [1, 2] ,\"s\\u001e\" , 12.50 ,null,"
            "true ]}",
            1,
            std::nullopt,
            "T",
            {"{ \"a\" : 1 }", "[1, 2]", "\"s\\u001e\"", "12.50", "null", "true"}},
        ParseCase{"backslash_runs_and_brackets_inside_strings",
                  R"({"type":1,"target":"T","arguments":["a\\",{"k\\\"]}":"\\\\\"{[","n":[["]"]]},"\"",""],)"
                  R"("x":"\\"})",
                  1,
                  std::nullopt,
                  "T",
                  {R"("a\\")", R"({"k\\\"]}":"\\\\\"{[","n":[["]"]]})", R"("\"")", R"("")"}},
        ParseCase{"spaced_record_with_escaped_keys_and_a_duplicate",
                  " \n{ \"type\" : 1 ,\t\"target\" : \"T\" , \"argu\\u006dents\" :\r\n[ \"x\" , -1.5e3 ] , "
                  "\"arguments\" : [2] }\n",
                  1,
                  std::nullopt,
                  "T",
                  {"\"x\"", "-1.5e3"}},
        ParseCase{"completion_result_spaced_after_escaped_key",
                  "{\"type\":3,\"invocationId\":\"1\",\"re\\u0073ult\" : [ \"]\" , {} ] \n}",
                  3,
                  "1",
                  "",
                  {},
                  "[ \"]\" , {} ]"},
        ParseCase{"null_id_counts_as_none",
                  R"({"type":1,"invocationId":null,"target":"T","arguments":[]})",
                  1,
                  std::nullopt,
                  "T",
                  {}},
        ParseCase{
            "non_ascii_target_and_argument",
            "{\"type\":1,\"target\":\"C\xe1\xbb\x9c\",\"arguments\":[\"C\xe1\xbb\x9c T\xc6\xaf\xe1\xbb\x9aNG "
            "\xf0\x9f\x98\x80\"]}",
            1,
            std::nullopt,
            "C\xe1\xbb\x9c",
            {"\"C\xe1\xbb\x9c T\xc6\xaf\xe1\xbb\x9aNG \xf0\x9f\x98\x80\""}},
        ParseCase{"completion_result_object",
                  R"({"type":3,"invocationId":"1","result":{"x":null}})",
                  3,
                  "1",
                  "",
                  {},
                  R"({"x":null})"},
        ParseCase{"completion_result_null_is_not_void",
                  R"({"type":3,"invocationId":"1","result":null})",
                  3,
                  "1",
                  "",
                  {},
                  "null"},
        ParseCase{"completion_void", R"({"type":3,"invocationId":"1"})", 3, "1", "", {}, std::nullopt},
        ParseCase{"completion_error",
                  R"({"type":3,"invocationId":"1","error":"e"})",
                  3,
                  "1",
                  "",
                  {},
                  std::nullopt,
                  "e"},
        ParseCase{"stream_invocation",
                  R"({"type":4,"invocationId":"2","target":"S","arguments":[1]})",
                  4,
                  "2",
                  "S",
                  {"1"}},
        ParseCase{"cancel", R"({"type":5,"invocationId":"2"})", 5, "2"},
        ParseCase{"ping", R"({"type":6})", 6}, ParseCase{"close_plain", R"({"type":7})", 7},
        ParseCase{"close_error_reconnect",
                  R"({"allowReconnect":true,"error":"bye","type":7})",
                  7,
                  std::nullopt,
                  "",
                  {},
                  std::nullopt,
                  "bye",
                  true},
        ParseCase{"unknown_type_kept_and_nothing_else_checked", R"({"type":42,"foo":1,"target":5})", 42},
        ParseCase{"whitespace_around", " \n{ \"type\" : 6 }\t", 6}),
    [](const auto &info) { return std::string(info.param.name); });

struct BadCase
{
    const char *name;
    std::string record;
    // Looked for inside the error, usually the quoted name of the field at fault, so the wording
    // around it is free to change.
    std::string errorPart;
};

class ParseErrorTest : public ::testing::TestWithParam<BadCase>
{};

// A refusal must also say what is wrong: the part expected for the row has to appear in the error.
TEST_P(ParseErrorTest, GivesClearError)
{
    const Parsed<HubMessage> parsed = parseMessage(GetParam().record);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error.find(GetParam().errorPart), std::string::npos) << parsed.error;
}

// Broken JSON is refused even where the value would not be used, as with "nul" in an unknown field
// of a ping. Well-formed JSON is then checked by type: an id is optional for type 1 but required
// for types 3 and 4, and a completion may carry a result or an error but not both.
INSTANTIATE_TEST_SUITE_P(
    Messages, ParseErrorTest,
    ::testing::Values(
        BadCase{"empty_record", "", "Invalid JSON"}, BadCase{"truncated", R"({"type":1,)", "Invalid JSON"},
        BadCase{"bad_literal_in_argument", R"({"type":1,"target":"T","arguments":[tru]})", "Invalid JSON"},
        BadCase{"bad_literal_in_unknown_field", R"({"type":6,"x":nul})", "Invalid JSON"},
        BadCase{"trailing_garbage", R"({"type":6} x)", "Invalid JSON"},
        BadCase{"raw_control_char_in_string", "{\"type\":1,\"target\":\"a\nb\",\"arguments\":[]}",
                "Invalid JSON"},
        BadCase{"invalid_utf8", "{\"type\":1,\"target\":\"\xff\",\"arguments\":[]}", "Invalid JSON"},
        BadCase{"array_not_object", "[1]", "not a JSON object"},
        BadCase{"missing_type", R"({"target":"T","arguments":[]})", "'type'"},
        BadCase{"string_type", R"({"type":"1","target":"T","arguments":[]})", "'type'"},
        BadCase{"fractional_type", R"({"type":1.5})", "'type'"},
        BadCase{"invocation_without_arguments", R"({"type":1,"target":"T"})", "'arguments'"},
        BadCase{"invocation_arguments_not_array", R"({"type":1,"target":"T","arguments":{}})", "'arguments'"},
        BadCase{"invocation_without_target", R"({"type":1,"arguments":[]})", "'target'"},
        BadCase{"invocation_numeric_id", R"({"type":1,"invocationId":1,"target":"T","arguments":[]})",
                "'invocationId'"},
        BadCase{"stream_invocation_without_id", R"({"type":4,"target":"T","arguments":[]})",
                "'invocationId'"},
        BadCase{"completion_without_id", R"({"type":3,"result":1})", "'invocationId'"},
        BadCase{"completion_result_and_error", R"({"type":3,"invocationId":"1","result":1,"error":"e"})",
                "mutually exclusive"},
        BadCase{"stream_item_without_item", R"({"type":2,"invocationId":"1"})", "'item'"},
        BadCase{"close_error_not_string", R"({"type":7,"error":5})", "'error'"},
        BadCase{"close_allow_reconnect_not_bool", R"({"type":7,"allowReconnect":"yes"})", "'allowReconnect'"},
        BadCase{"ack_without_sequence", R"({"type":8})", "'sequenceId'"}),
    [](const auto &info) { return std::string(info.param.name); });

// One parser and one message object serve all the records here, so anything not reset by a parse
// would show up in the next message.
TEST(MessageParserTest, ReusedParserDoesNotLeakFieldsBetweenRecords)
{
    MessageParser parser;
    HubMessage message;
    std::string error;
    ASSERT_TRUE(
        parser.parse(R"({"type":1,"invocationId":"5","target":"T","arguments":[1,2]})", message, error));
    // Goes from two short arguments to one longer one, so both the count and the text of the
    // reused first entry have to change.
    ASSERT_TRUE(
        parser.parse(R"({"type":1,"target":"T","arguments":[{"long":"argument text"}]})", message, error));
    EXPECT_EQ(message.arguments, (std::vector<std::string>{R"({"long":"argument text"})"}));
    ASSERT_TRUE(parser.parse(R"({"type":1,"target":"T","arguments":[]})", message, error));
    EXPECT_TRUE(message.arguments.empty());
    // Fills the arguments again, so that the completion on the next line has something to clear.
    ASSERT_TRUE(parser.parse(R"({"type":1,"target":"T","arguments":[3,4]})", message, error));
    ASSERT_TRUE(parser.parse(R"({"type":3,"invocationId":"6","error":"e"})", message, error));
    EXPECT_TRUE(message.arguments.empty());
    EXPECT_TRUE(message.target.empty());
    // The completion before this set both an id and an error; a plain close has neither, so both
    // must be empty again.
    ASSERT_TRUE(parser.parse(R"({"type":7})", message, error));
    EXPECT_FALSE(message.invocationId);
    EXPECT_FALSE(message.error);
}

// ---- Writing ----

struct WriteCase
{
    const char *name;
    // The output of a write function, called where the table is built, so the test itself only
    // compares two strings.
    std::string written;
    std::string expected;
};

class WriterTest : public ::testing::TestWithParam<WriteCase>
{};

// Compares byte for byte, which fixes the key order, the absence of spaces and the closing
// separator.
TEST_P(WriterTest, WritesExactRecord)
{
    EXPECT_EQ(GetParam().written, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Records, WriterTest,
    ::testing::Values(
        WriteCase{
            "invocation_with_id", writeInvocation("ClientRequest", {R"({"a":1})"}, "0"),
            "{\"type\":1,\"invocationId\":\"0\",\"target\":\"ClientRequest\",\"arguments\":[{\"a\":1}]}\x1e"},
        WriteCase{"invocation_without_id_has_no_key", writeInvocation("NOTIFY", {"{}", "2"}),
                  "{\"type\":1,\"target\":\"NOTIFY\",\"arguments\":[{},2]}\x1e"},
        WriteCase{"invocation_no_arguments", writeInvocation("T", {}),
                  "{\"type\":1,\"target\":\"T\",\"arguments\":[]}\x1e"},
        WriteCase{"completion_result", writeCompletionResult("3", "null"),
                  "{\"type\":3,\"invocationId\":\"3\",\"result\":null}\x1e"},
        WriteCase{"completion_void", writeCompletionVoid("3"), "{\"type\":3,\"invocationId\":\"3\"}\x1e"},
        WriteCase{"completion_error", writeCompletionError("3", "Unknown hub method 'x'"),
                  "{\"type\":3,\"invocationId\":\"3\",\"error\":\"Unknown hub method 'x'\"}\x1e"},
        WriteCase{"ping", writePing(), "{\"type\":6}\x1e"},
        WriteCase{"close", writeClose(), "{\"type\":7}\x1e"},
        WriteCase{"close_error", writeClose("Connection closed with an error."),
                  "{\"type\":7,\"error\":\"Connection closed with an error.\"}\x1e"},
        WriteCase{"close_reconnect", writeClose(std::nullopt, true),
                  "{\"type\":7,\"allowReconnect\":true}\x1e"},
        WriteCase{"handshake_request", writeHandshakeRequest(), "{\"protocol\":\"json\",\"version\":1}\x1e"},
        WriteCase{"handshake_ok", writeHandshakeResponse(), "{}\x1e"},
        WriteCase{"handshake_error", writeHandshakeResponse("bad"), "{\"error\":\"bad\"}\x1e"},
        WriteCase{"escapes_quotes_backslash_controls",
                  writeCompletionError("\"", std::string("a\\b\n\r\t\b\f\x01\x1e\x7f\0", 12)),
                  "{\"type\":3,\"invocationId\":\"\\\"\",\"error\":"
                  "\"a\\\\b\\n\\r\\t\\b\\f\\u0001\\u001e\x7f\\u0000\"}\x1e"},
        WriteCase{"utf8_kept_as_is", writeClose("C\xe1\xbb\x9c T\xc6\xaf\xe1\xbb\x9aNG \xf0\x9f\x98\x80"),
                  "{\"type\":7,\"error\":\"C\xe1\xbb\x9c T\xc6\xaf\xe1\xbb\x9aNG \xf0\x9f\x98\x80\"}\x1e"},
        WriteCase{"invalid_utf8_replaced", writeClose("a\xff\xc3(b\xed\xa0\x80"),
                  "{\"type\":7,\"error\":\"a\xef\xbf\xbd\xef\xbf\xbd(b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"}"
                  "\x1e"}),
    [](const auto &info) { return std::string(info.param.name); });

// Every string written reads back unchanged, whatever bytes it holds; every record has exactly one
// separator, at its end.
TEST(WriterTest, StringsRoundTripThroughTheReader)
{
    // All 32 characters below 0x20, the zero byte and the record separator among them.
    std::string allControls;
    for (int c = 0; c < 0x20; ++c)
        allControls += static_cast<char>(c);
    // The fourth text is a real backslash followed by "u001e". If the backslash were not escaped,
    // the reader would turn it into the separator character.
    for (const std::string &text :
         {allControls, std::string("\"\\/\x7f"), std::string("CỜ TƯỚNG 🙂 ⚑"),
          std::string("\\u001e literally"), std::string()}) {
        const std::string record = writeCompletionError("id", text);
        // find() gives the first separator, so when that is also the last byte there can be no
        // other. A raw one inside the text would split the record in two.
        ASSERT_EQ(record.find(kRecordSeparator), record.size() - 1);
        // The parser takes a record without its separator, as the record buffer would hand it
        // over.
        const Parsed<HubMessage> parsed = parseMessage(std::string_view(record).substr(0, record.size() - 1));
        ASSERT_TRUE(parsed) << parsed.error;
        EXPECT_EQ(parsed->error, text);
    }
}

TEST(WriterTest, InvocationArgumentsComeBackVerbatim)
{
    // Holds forms that decoding and writing again could change: an escaped letter, an exponent and
    // a negative zero. They come back intact only if the argument is passed through as text in
    // both directions.
    const std::string argument = R"({"Data":"{\"k\":\"C\u1edc\"}","n":[1,2.5e3,-0]})";
    const std::string record = writeInvocation("NOTIFY", {argument, "\"x\""});
    const Parsed<HubMessage> parsed = parseMessage(std::string_view(record).substr(0, record.size() - 1));
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_EQ(parsed->arguments, (std::vector<std::string>{argument, "\"x\""}));
}

// ---- Handshakes ----

TEST(HandshakeTest, RequestFieldsAndErrors)
{
    // Neither the key order nor an unknown field matters, as long as both required fields are
    // there with the right types.
    const auto ok = parseHandshakeRequest(R"({"version":1,"extra":[],"protocol":"json"})");
    ASSERT_TRUE(ok) << ok.error;
    EXPECT_EQ(ok->protocol, "json");
    EXPECT_EQ(ok->version, 1);
    // In turn: no version, no protocol, a numeric protocol, a version given as a string, an array
    // in place of an object, and a record cut off in the middle.
    for (const char *bad : {R"({"protocol":"json"})", R"({"version":1})", R"({"protocol":1,"version":1})",
                            R"({"protocol":"json","version":"1"})", "[]", R"({"protocol":"js)"})
        EXPECT_FALSE(parseHandshakeRequest(bad)) << bad;
}

TEST(HandshakeTest, ResponseSuccessErrorAndRefusedHubMessage)
{
    // A response without an error means success, even with a field that is not otherwise used.
    const auto ok = parseHandshakeResponse(R"({"minorVersion":1})");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->error);
    // A refusal is still a well-formed response: parsing succeeds, and the server's reason is in
    // the value's own error. The outer error is kept for text that is no handshake response.
    const auto refused = parseHandshakeResponse(R"({"error":"bad"})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->error, "bad");
    // An object without "error" would pass as success, so a hub message arriving in place of the
    // handshake has to be recognised and refused.
    const auto hubMessage = parseHandshakeResponse(R"({"type":6})");
    ASSERT_FALSE(hubMessage);
    EXPECT_EQ(hubMessage.error, "Expected a handshake response from the server.");
    EXPECT_FALSE(parseHandshakeResponse("{"));
    EXPECT_FALSE(parseHandshakeResponse("1"));
}

TEST(JsonCheckTest, ObjectsAndValues)
{
    EXPECT_TRUE(isJsonObject(R"({"a":[1,{"b":null}]})"));
    EXPECT_FALSE(isJsonObject("[1]"));
    // Two objects in a row are not one object, so the check has to go on to the end of the text.
    EXPECT_FALSE(isJsonObject(R"({"a":1} {"b":2})"));
    EXPECT_TRUE(isValidJson("null"));
    EXPECT_FALSE(isValidJson(""));
    // The separator stands raw inside the string here, and JSON allows control characters in
    // strings only in escaped form.
    EXPECT_FALSE(isValidJson("{\"a\":\"\x1e\"}"));
}

// ---- Summary ----

TEST(SummaryTest, NamesKindIdTargetAndCountButNoArgumentText)
{
    HubMessage invocation;
    invocation.type = Invocation;
    invocation.invocationId = "4";
    invocation.target = "NOTIFY";
    // The summary may give the number of arguments but not their content, which can hold secrets.
    invocation.arguments = {R"({"Token":"secret-token"})"};
    EXPECT_EQ(summary(invocation), "Invocation id=4 target=NOTIFY args=1");

    HubMessage completion;
    completion.type = Completion;
    completion.invocationId = "9";
    // Error text is withheld as well: the summary says only that there was one.
    completion.error = "password=hunter2";
    EXPECT_EQ(summary(completion), "Completion id=9 error");

    HubMessage unknown;
    // A type without a name is shown by its number, so it can still be identified.
    unknown.type = 42;
    EXPECT_EQ(summary(unknown), "Unknown(42)");

    HubMessage hostile;
    hostile.type = Invocation;
    // The target comes from the other side and is 110 characters long. With "Invocation target="
    // before it and " args=0" after it the line would reach 135, so staying under 120 proves that
    // the target is shortened.
    hostile.target = "line\nbreak" + std::string(100, 'x');
    const std::string line = summary(hostile);
    // A line break in the target would let one message pass for two lines, so it must not appear
    // in the summary.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_LT(line.size(), 120u);
}

} // namespace
