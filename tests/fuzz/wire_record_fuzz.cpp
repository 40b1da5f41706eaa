// Any wire record read from JSON text, as the generic reader reads every payload and envelope.
//
// Properties: a record that does not read says why; a record that reads, written back, reads as
// the same record and writes the same text again.

#include "FuzzSupport.h"
#include "RecordTypes.h"

#include "net/records/RecordJson.h"

#include <string>

using namespace pavonex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    fuzz::Input input(data, size);
    // First byte: which record; the rest is its JSON text.
    const std::size_t index = input.takeByte() % fuzz::kRecordTypeCount;
    const std::string_view json = input.rest();
    fuzz::withRecordType(index, [&]<class R>(std::type_identity<R>) {
        std::string error;
        const std::optional<R> record = net::readRecord<R>(json, &error);
        if (!record) {
            FUZZ_CHECK(error.starts_with(R::recordName));
            return;
        }
        const std::string written = net::writeRecord(*record);
        std::string againError;
        const std::optional<R> again = net::readRecord<R>(written, &againError);
        FUZZ_CHECK(again);
        FUZZ_CHECK(*again == *record);
        FUZZ_CHECK(net::writeRecord(*again) == written);
    });
    return 0;
}
