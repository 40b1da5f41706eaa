// The operation catalogue names real records and lists each code once.

#include "net/OperationCode.h"
#include "net/records/Records.h"

#include <gtest/gtest.h>

#include <set>

using namespace pavonex::net;

TEST(RecordsCatalogue, PayloadNamesAreRecordsAndCodesAreUnique)
{
    // The names are gathered from a default-built tuple of the wire records, so a type added to
    // that tuple is known here without a change.
    const std::set<std::string_view> records =
        std::apply([](const auto &...record) { return std::set<std::string_view>{record.recordName...}; },
                   WireRecords{});
    // One set serves both tables, so a code listed as a request and again as a notification fails
    // too. An empty payload name is accepted.
    std::set<std::string_view> codes;
    auto check = [&](const auto &table) {
        for (const OperationPayload &entry : table) {
            SCOPED_TRACE(entry.code);
            EXPECT_TRUE(codes.insert(entry.code).second) << "listed twice";
            for (std::string_view name : {entry.request, entry.answer})
                EXPECT_TRUE(name.empty() || records.count(name)) << name << " is not a record";
        }
    };
    check(kRequestPayloads);
    check(kNotificationPayloads);
}
