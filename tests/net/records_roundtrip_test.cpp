// Every record, filled with values unlike its defaults in every field, survives writing and reading back,
// also when the keys arrive in another letter case. This catches a type that the reader and the writer
// disagree on, values lost at the edges of their range, and nested records or arrays that do not come back.

#include "net/records/RecordJson.h"

#include <gtest/gtest.h>

#include <cctype>
#include <type_traits>

using namespace pavonex::net;

namespace {

// Texts that exercise the writer's escaping and the reader's unescaping.
const std::string kTexts[] = {
    "CỜ TƯỚNG", "CỜ ÚP 😀♟", std::string("ctl\x01\x1f\b\f\n\r\t\"\\/end"), "", "plain",
};

// Fills every field with a value that differs from the default and from the other fields.
class Filler
{
public:
    template <class T>
    void fill(T &value, int depth)
    {
        const int n = ++counter_;
        if constexpr (std::is_same_v<T, bool>) {
            value = !value;
        } else if constexpr (std::is_enum_v<T>) {
            value = static_cast<T>(n % 9 - 2); // also values outside the named members
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            value = (n % 2 ? -1 : 1) * (9'000'000'000'000LL + n);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            value = (n % 2 ? -1 : 1) * (100'000 + n);
        } else if constexpr (std::is_same_v<T, std::uint8_t>) {
            value = static_cast<std::uint8_t>(200 + n % 56);
        } else if constexpr (std::is_same_v<T, std::int8_t>) {
            value = static_cast<std::int8_t>(-100 + n % 50);
        } else if constexpr (std::is_same_v<T, double>) {
            value = n + 0.125 + 1.0 / 3.0;
        } else if constexpr (std::is_same_v<T, std::string>) {
            value = kTexts[n % std::size(kTexts)] + std::to_string(n);
        } else if constexpr (std::is_same_v<T, DateTime>) {
            value = DateTime{2000 + n % 30,
                             1 + n % 12,
                             1 + n % 28,
                             n % 24,
                             n % 60,
                             (n * 7) % 60,
                             n * 1031 % 10'000'000,
                             static_cast<DateTime::Zone>(n % 3),
                             n % 3 == 2 ? (n % 2 ? -1 : 1) * (n % 840) : 0};
        } else if constexpr (IsOptional<T>::value) {
            value.emplace();
            fill(*value, depth);
        } else if constexpr (IsVector<T>::value) {
            value.clear();
            if (depth < 3) {
                for (int i = 0; i < 2; ++i)
                    fill(value.emplace_back(), depth + 1);
            }
        } else {
            std::apply([&](const auto &...field) { (fill(value.*(field.member), depth + 1), ...); },
                       T::recordFields());
        }
    }

private:
    int counter_ = 0;
};

// The same JSON text with every object key in lower case (string values untouched).
std::string lowerCaseKeys(const std::string &json)
{
    std::string out = json;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '"')
            continue;
        std::size_t end = i + 1;
        while (out[end] != '"')
            end += out[end] == '\\' ? 2 : 1;
        if (end + 1 < out.size() && out[end + 1] == ':') {
            for (std::size_t k = i + 1; k < end; ++k)
                out[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[k])));
        }
        i = end;
    }
    return out;
}

template <class Tuple>
struct AsGTestTypes;
template <class... R>
struct AsGTestTypes<std::tuple<R...>>
{
    using type = ::testing::Types<R...>;
};

class RecordNames
{
public:
    template <class R>
    static std::string GetName(int)
    {
        return std::string(R::recordName);
    }
};

} // namespace

template <class R>
class RecordsRoundTrip : public ::testing::Test
{};
TYPED_TEST_SUITE(RecordsRoundTrip, AsGTestTypes<WireRecords>::type, RecordNames);

TYPED_TEST(RecordsRoundTrip, FilledRecordReadsBackEqual)
{
    TypeParam record;
    Filler().fill(record, 0);
    ASSERT_FALSE(record == TypeParam{}) << "the filler must change something";

    const std::string json = writeRecord(record);
    std::string error;
    const std::optional<TypeParam> back = readRecord<TypeParam>(json, &error);
    ASSERT_TRUE(back) << error << "\n" << json;
    EXPECT_TRUE(*back == record) << json << "\nwritten again:\n" << writeRecord(*back);

    const std::optional<TypeParam> lowered = readRecord<TypeParam>(lowerCaseKeys(json), &error);
    ASSERT_TRUE(lowered) << error;
    EXPECT_TRUE(*lowered == record) << lowerCaseKeys(json);
}

TYPED_TEST(RecordsRoundTrip, DefaultRecordReadsBackEqual)
{
    const TypeParam record{};
    const std::optional<TypeParam> back = readRecord<TypeParam>(writeRecord(record));
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == record) << writeRecord(record);
}
