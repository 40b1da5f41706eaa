#pragma once

// clang 14 does not deduce the template arguments of an aggregate from its initializer (C++20's
// aggregate deduction arrived in clang 17), so the record field lists of net/records do not compile
// with it. The fuzz build, which must use clang, force-includes this guide when the check in
// CMakeLists.txt finds it missing; it declares what gcc deduces by itself.

#include <string_view>

namespace pavonex::net {

template <class Record, class Member>
struct RecordField;

template <class Record, class Member>
RecordField(std::string_view, Member Record::*) -> RecordField<Record, Member>;

} // namespace pavonex::net
