// Handshake records from either side, and the JSON checks the hub writers rely on.
//
// Properties: a handshake that reads is a JSON object, and written back it reads the same.

#include "FuzzSupport.h"

#include "platform/hub/HubProtocol.h"

#include <limits>

using namespace pavonex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    const std::string_view record(reinterpret_cast<const char *>(data), size);

    const bool object = hub::isJsonObject(record);
    FUZZ_CHECK(!object || hub::isValidJson(record));

    const auto request = hub::parseHandshakeRequest(record);
    FUZZ_CHECK(request || !request.error.empty());
    if (request) {
        FUZZ_CHECK(object);
        if (request->version >= std::numeric_limits<int>::min() &&
            request->version <= std::numeric_limits<int>::max()) {
            const auto again = hub::parseHandshakeRequest(fuzz::withoutRecordSeparator(
                hub::writeHandshakeRequest(request->protocol, int(request->version))));
            FUZZ_CHECK(again && again->protocol == request->protocol && again->version == request->version);
        }
    }

    const auto response = hub::parseHandshakeResponse(record);
    FUZZ_CHECK(response || !response.error.empty());
    if (response) {
        FUZZ_CHECK(object);
        const auto again =
            hub::parseHandshakeResponse(fuzz::withoutRecordSeparator(hub::writeHandshakeResponse(
                response->error ? std::optional<std::string_view>(*response->error) : std::nullopt)));
        FUZZ_CHECK(again && again->error == response->error);
    }
    return 0;
}
