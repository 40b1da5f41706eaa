// Hub bytes as they arrive from the other end: cut into WebSocket messages of a size the input
// chooses, split into records and read as hub messages, as both ends of the hub do.
//
// Properties: the records do not depend on how the bytes were cut; a record over the size limit
// stops the buffer; every argument, result and item is one whole JSON value, as many arguments as
// the record's array holds; a message written back reads as the same message.

#include "FuzzSupport.h"

#include "platform/hub/HubProtocol.h"

#include <simdjson.h>

#include <string>
#include <string_view>
#include <vector>

using namespace pavonex;

namespace {

// The records as a whole-buffer split gives them, up to the first one over the limit.
struct ExpectedRecords
{
    std::vector<std::string_view> records;
    bool overflow = false;
    std::size_t tail = 0;
};

ExpectedRecords splitWhole(std::string_view bytes, std::size_t maxRecord)
{
    ExpectedRecords expected;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t sep = bytes.find(hub::kRecordSeparator, pos);
        const std::size_t length = (sep == std::string_view::npos ? bytes.size() : sep) - pos;
        if (length > maxRecord) {
            expected.overflow = true;
            return expected;
        }
        if (sep == std::string_view::npos) {
            expected.tail = length;
            return expected;
        }
        expected.records.push_back(bytes.substr(pos, length));
        pos = sep + 1;
    }
    return expected;
}

// How many elements the record's first "arguments" array has, by a DOM of its own.
std::size_t argumentCount(std::string_view record)
{
    static simdjson::dom::parser parser;
    simdjson::dom::element root;
    FUZZ_CHECK(parser.parse(record.data(), record.size()).get(root) == simdjson::SUCCESS);
    simdjson::dom::array arguments;
    FUZZ_CHECK(root["arguments"].get_array().get(arguments) == simdjson::SUCCESS);
    return arguments.size();
}

void checkWrittenBack(const hub::HubMessage &message)
{
    std::string written;
    switch (message.type) {
    case hub::Invocation: {
        const std::vector<std::string_view> arguments(message.arguments.begin(), message.arguments.end());
        hub::appendInvocation(written, message.target, arguments,
                              message.invocationId ? std::optional<std::string_view>(*message.invocationId)
                                                   : std::nullopt);
        break;
    }
    case hub::Completion:
        if (message.error)
            hub::appendCompletionError(written, *message.invocationId, *message.error);
        else if (message.result)
            hub::appendCompletionResult(written, *message.invocationId, *message.result);
        else
            hub::appendCompletionVoid(written, *message.invocationId);
        break;
    case hub::Ping:
        hub::appendPing(written);
        break;
    case hub::Close:
        hub::appendClose(written,
                         message.error ? std::optional<std::string_view>(*message.error) : std::nullopt,
                         message.allowReconnect);
        break;
    default:
        return;
    }
    const auto again = hub::parseMessage(fuzz::withoutRecordSeparator(std::move(written)));
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->type == message.type);
    FUZZ_CHECK(again->invocationId == message.invocationId);
    FUZZ_CHECK(again->target == message.target);
    FUZZ_CHECK(again->arguments == message.arguments);
    FUZZ_CHECK(again->result == message.result);
    FUZZ_CHECK(again->error == message.error);
    FUZZ_CHECK(again->allowReconnect == message.allowReconnect);
}

void checkMessage(std::string_view record, const hub::HubMessage &message)
{
    if (message.type == hub::Invocation || message.type == hub::StreamInvocation) {
        FUZZ_CHECK(message.arguments.size() == argumentCount(record));
        for (const std::string &argument : message.arguments)
            FUZZ_CHECK(hub::isValidJson(argument));
    }
    if (message.result)
        FUZZ_CHECK(hub::isValidJson(*message.result));
    if (message.item)
        FUZZ_CHECK(hub::isValidJson(*message.item));
    FUZZ_CHECK(!hub::summary(message).empty());
    FUZZ_CHECK(!hub::typeName(message.type).empty());
    checkWrittenBack(message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    fuzz::Input input(data, size);
    // First byte: bits 0-5 the message size (1 to 64 bytes, or 0: all at once), bit 7 a small limit.
    const std::uint8_t cut = input.takeByte();
    const std::size_t chunk = (cut & 0x3f) == 0 ? std::string_view::npos : (cut & 0x3f);
    const std::size_t maxRecord = (cut & 0x80) ? 48 : hub::kDefaultMaxRecordSize;
    const std::string_view bytes = input.rest();

    // One parser across records, as a connection keeps it.
    static hub::MessageParser parser;
    hub::HubMessage message;
    std::string error;
    std::vector<std::string> seen;
    hub::RecordBuffer buffer(maxRecord);
    const auto onRecord = [&](std::string_view record) {
        seen.emplace_back(record);
        if (parser.parse(record, message, error))
            checkMessage(record, message);
        else
            FUZZ_CHECK(!error.empty());
        return true;
    };
    bool fed = true;
    for (std::size_t pos = 0; fed && pos < bytes.size(); pos += chunk)
        fed = buffer.feed(bytes.substr(pos, chunk), onRecord);

    const ExpectedRecords expected = splitWhole(bytes, maxRecord);
    FUZZ_CHECK(seen.size() == expected.records.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        FUZZ_CHECK(seen[i] == expected.records[i]);
    FUZZ_CHECK(buffer.overflowed() == expected.overflow);
    FUZZ_CHECK(fed == !expected.overflow);
    if (!expected.overflow)
        FUZZ_CHECK(buffer.pendingSize() == expected.tail);
    return 0;
}
