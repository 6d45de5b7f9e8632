// What a crash report says of an exception, from records as the system makes them.

#include "messages/messages.h"
#include "crash/exception_description.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Fills exception records by hand, has the crash code describe each into a fixed-size text, and
// compares the whole result with the words expected. The table of cases varies the code and its
// parameters, which decide the first line, while the address stays inside the test program, so
// that the second line is the same for each. A null address is tested apart, since it belongs to
// no module. The last tests drive the fixed-size text directly, for what it does when full and how
// it pads hex numbers.
std::wstring described(const EXCEPTION_RECORD& record)
{
    win32::FixedText text;
    crash::describeException(record, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text);
    return text.c_str();
}

struct DescribedException {
    const char* name;
    DWORD code;
    // Copied into the record's ExceptionInformation, so at most EXCEPTION_MAXIMUM_PARAMETERS
    // entries. For an access violation the first is the kind of access and the second the address:
    // {1, 0} reads as writing to null.
    std::vector<ULONG_PTR> information;
    std::wstring firstLine;
};

// GoogleTest finds this overload through the argument's namespace and shows the name in place of
// the object's bytes.
void PrintTo(const DescribedException& exception, std::ostream* out)
{
    *out << exception.name;
}

class ExceptionDescriptionTest : public ::testing::TestWithParam<DescribedException> {};

TEST_P(ExceptionDescriptionTest, GivesTheCodeWhatItMeansAndWhereItHappened)
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = GetParam().code;
    record.NumberParameters = static_cast<DWORD>(GetParam().information.size());
    std::copy(GetParam().information.begin(), GetParam().information.end(), record.ExceptionInformation);
    // An address inside this test program, 0x1234 bytes into its image.
    record.ExceptionAddress = reinterpret_cast<char*>(GetModuleHandleW(nullptr)) + 0x1234;

    // The offset is the address less the module's base, so it holds wherever the image is loaded;
    // the file name ties the test to an executable called unit_tests.exe.
    EXPECT_EQ(described(record), GetParam().firstLine + L"\nIt happened in unit_tests.exe at offset 0x00001234.");
}

constexpr bool kIs32BitBuild = sizeof(void*) == 4;
// Two digits for each byte of a pointer: 8 digits for 4 bytes, 16 for 8.
const std::wstring kNullAddress = kIs32BitBuild ? L"0x00000000" : L"0x0000000000000000";

// Each case's name ends up in its test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Codes, ExceptionDescriptionTest,
    ::testing::Values(
        DescribedException{"WriteThroughNull", EXCEPTION_ACCESS_VIOLATION, {1, 0},
                           L"Exception 0xC0000005: an access violation (writing " + kNullAddress + L")."},
        DescribedException{"Read", EXCEPTION_ACCESS_VIOLATION, {0, 0xABCD},
                           L"Exception 0xC0000005: an access violation (reading " +
                               (kIs32BitBuild ? std::wstring(L"0x0000ABCD") : L"0x000000000000ABCD") + L")."},
        DescribedException{"RunningCode", EXCEPTION_ACCESS_VIOLATION, {8, 0xABCD},
                           L"Exception 0xC0000005: an access violation (running code at " +
                               (kIs32BitBuild ? std::wstring(L"0x0000ABCD") : L"0x000000000000ABCD") + L")."},
        // A kind of access that the system does not document: the address alone.
        DescribedException{"AnotherAccess", EXCEPTION_ACCESS_VIOLATION, {2, 0xABCD},
                           L"Exception 0xC0000005: an access violation (at " +
                               (kIs32BitBuild ? std::wstring(L"0x0000ABCD") : L"0x000000000000ABCD") + L")."},
        DescribedException{"AccessWithoutDetails", EXCEPTION_ACCESS_VIOLATION, {},
                           L"Exception 0xC0000005: an access violation."},
        DescribedException{"StackOverflow", EXCEPTION_STACK_OVERFLOW, {},
                           L"Exception 0xC00000FD: a stack overflow."},
        DescribedException{"VisualCpp", 0xE06D7363, {}, L"Exception 0xE06D7363: a Visual C++ exception that nothing caught."},
        DescribedException{"Unknown", 0xE0001234, {}, L"Exception 0xE0001234: an exception that nothing handled."}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ExceptionDescriptionTest, AnAddressOutsideEveryModuleIsGivenWhole)
{
    EXCEPTION_RECORD record{};
    // NumberParameters stays 0 from the initialization, so no kind of access is given in brackets.
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = nullptr;
    EXPECT_EQ(described(record), L"Exception 0xC0000005: an access violation.\nIt happened outside every module, at address " +
                                     kNullAddress + L".");
}

TEST(FixedTextTest, CutsOffWhatDoesNotFit)
{
    win32::FixedText text;
    const std::wstring chunk(1000, L'a');
    // The 3000 characters must reach the capacity for anything to be cut off.
    for (int times = 0; times < 3; ++times) {
        text << chunk.c_str();
    }
    // One place is kept for the terminating NUL.
    EXPECT_EQ(std::wstring(text.c_str()).size(), win32::FixedText::kCapacity - 1);
}

// The crash report's own words, where no message can be read, give the exception's code and
// address so.
struct HexCase {
    std::uintmax_t value;
    int minimumDigits;
    const wchar_t* written;
};

TEST(FixedTextTest, WritesHexWithAtLeastTheDigitsAskedFor)
{
    const HexCase cases[] = {
        {0xC0000005, 8, L"0xC0000005"},
        {0x5, 8, L"0x00000005"},
        {0x7FF6A1B20040, 8, L"0x7FF6A1B20040"},
        {0, 1, L"0x0"},
        {UINTMAX_MAX, 16, L"0xFFFFFFFFFFFFFFFF"},
        // No more digits than the largest number has, however many are asked for.
        {0x1F, 40, L"0x000000000000001F"},
    };
    for (const HexCase& hex : cases) {
        win32::FixedText text;
        // Text already there must survive: appendHex adds to it.
        text << L"at ";
        text.appendHex(hex.value, hex.minimumDigits);
        EXPECT_EQ(std::wstring(text.c_str()), std::wstring(L"at ") + hex.written)
            << hex.value << " with " << hex.minimumDigits << " digits";
    }
}

} // namespace
