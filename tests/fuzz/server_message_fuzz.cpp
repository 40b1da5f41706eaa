// The one argument of a "NOTIFY" or "RESPONSE" push, as the client reads it: the envelope, then its
// `Data` as the record its operation code carries.
//
// Properties: an envelope that does not read says why; a payload that does not read says why; a
// payload of an unlisted code is left alone.

#include "FuzzSupport.h"
#include "RecordTypes.h"

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"

#include <string>

using namespace pavonex;

namespace {

std::string_view payloadRecordOf(std::string_view code)
{
    for (const auto &entry : net::kNotificationPayloads)
        if (entry.code == code)
            return entry.answer;
    for (const auto &entry : net::kRequestPayloads)
        if (entry.code == code)
            return entry.answer;
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    const std::string_view argument(reinterpret_cast<const char *>(data), size);
    std::string error;
    const auto message = net::readServerMessage(argument, &error);
    if (!message) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const std::string_view recordName = payloadRecordOf(message->OperationCode.value_or(std::string()));
    if (recordName.empty())
        return 0;
    const bool known = fuzz::withRecordNamed(recordName, [&]<class R>(std::type_identity<R>) {
        std::string payloadError;
        const std::optional<R> payload = net::readPayload<R>(*message, &payloadError);
        FUZZ_CHECK(payload || !payloadError.empty());
    });
    FUZZ_CHECK(known);
    return 0;
}
