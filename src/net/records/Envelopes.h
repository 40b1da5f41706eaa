#pragma once

// The two envelopes of the hub: every request goes out as a ClientRequest, every answer and push comes in
// as a ServerMessage. `Data` holds the payload record as JSON text (see RecordJson.h).

#include "net/records/RecordFields.h"

#include <cstdint>

namespace pavonex::net {

// The one argument of the hub method "ClientRequest". `Code` and `Version` are fixed by construction.
struct ClientRequest
{
    Text OperationCode;
    Text Data; // payload record as JSON text; no value for operations without payload
    Text Code = std::string();
    std::int32_t Version = 9;
    PAVONEX_RECORD(ClientRequest, OperationCode, Data, Code, Version)
};

// The one argument of the hub targets "NOTIFY" and "RESPONSE".
struct ServerMessage
{
    Text OperationCode;
    Text Data;      // payload record as JSON text
    Text ErrorCode; // result code of a "RESPONSE"
    PAVONEX_RECORD(ServerMessage, OperationCode, Data, ErrorCode)
};

} // namespace pavonex::net
