#pragma once

// Reading and writing wire records as JSON text. One generic reader and one generic writer serve every
// record listed in Records.h, driven by the field list each record declares (RecordFields.h).
//
// Writing: an object with every field in declared order; a text, array or nested record without value as
// null; integers and bytes as numbers; doubles as the shortest number that reads back to the same value,
// with an exponent for whole numbers from 2^53 up so that they read back as doubles (null for infinities
// and NaN, which JSON cannot hold); date-times as ISO 8601 text. Texts are written as
// raw UTF-8 with '"', '\' and control characters escaped; bytes that are not valid UTF-8 become U+FFFD,
// so the output is always valid JSON.
//
// Reading: the text must be one JSON object. Each key is matched to a field by its exact name first,
// otherwise without regard to letter case; with several candidate keys for one field, the exact one wins,
// and among equals the last one. Unknown keys are skipped; absent keys leave the record's defaults; null
// leaves a field without value (or at its default, for numbers, booleans and date-times). A value of the
// wrong type, an integer outside its field's range, a number with a fraction for an integer field, or a
// date-time that is not ISO 8601 fails the whole record; `error` (when given) then says which field and why.
//
// The reader keeps one parser per thread, so decoding allocates nothing but the values it stores.

#include "net/records/Records.h"

#include <optional>
#include <string>
#include <string_view>

namespace simdjson::dom {
class element;
} // namespace simdjson::dom

namespace pavonex::net {

template <class R>
std::optional<R> readRecord(std::string_view json, std::string *error = nullptr);
// The same from a value already parsed (a hub message's argument), by the same rules.
template <class R>
std::optional<R> readRecord(const simdjson::dom::element &value, std::string *error = nullptr);

template <class R>
std::string writeRecord(const R &record);

// The envelope of a hub target ("NOTIFY", "RESPONSE") from the raw JSON text of its one argument.
inline std::optional<ServerMessage> readServerMessage(std::string_view argumentJson,
                                                      std::string *error = nullptr)
{
    return readRecord<ServerMessage>(argumentJson, error);
}
inline std::optional<ServerMessage> readServerMessage(const simdjson::dom::element &argument,
                                                      std::string *error = nullptr)
{
    return readRecord<ServerMessage>(argument, error);
}

// The payload of a received message, read from its `Data` text as the record the operation code implies.
// Fails when the message has no `Data`.
template <class R>
std::optional<R> readPayload(const ServerMessage &message, std::string *error = nullptr)
{
    if (!message.Data) {
        if (error)
            *error = "ServerMessage: no Data";
        return std::nullopt;
    }
    return readRecord<R>(*message.Data, error);
}

// A fresh request envelope for an operation without payload (`Data` null).
inline ClientRequest makeRequest(std::string_view operationCode)
{
    ClientRequest request;
    request.OperationCode = std::string(operationCode);
    return request;
}

// A fresh request envelope carrying `payload` written as JSON text in `Data`.
template <class R>
ClientRequest makeRequest(std::string_view operationCode, const R &payload)
{
    ClientRequest request = makeRequest(operationCode);
    request.Data = writeRecord(payload);
    return request;
}

} // namespace pavonex::net
