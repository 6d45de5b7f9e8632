// The built program carries the platform's exploit mitigations: read from its file, as the
// loader reads them.

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr bool kIs64BitBuild = sizeof(void*) == 8;

class ProgramImageTest : public ::testing::Test {
protected:
    const std::string image = zelk_test::readFile(zelk_test::buildOutputFolder() / L"zelk-upload.exe");

    template <typename Value>
    Value at(std::size_t offset) const
    {
        Value value{};
        if (offset + sizeof value > image.size()) {
            ADD_FAILURE() << "the image ends before offset " << offset;
            return value;
        }
        std::memcpy(&value, image.data() + offset, sizeof value);
        return value;
    }

    // DllCharacteristics stands at the same place in the optional header of 32-bit and 64-bit images.
    [[nodiscard]] std::uint16_t dllCharacteristics() const
    {
        const auto header = at<std::uint32_t>(offsetof(IMAGE_DOS_HEADER, e_lfanew));
        EXPECT_EQ(at<std::uint32_t>(header), IMAGE_NT_SIGNATURE);
        const std::size_t optionalHeader = header + sizeof(std::uint32_t) + sizeof(IMAGE_FILE_HEADER);
        EXPECT_EQ(at<std::uint16_t>(optionalHeader),
                  kIs64BitBuild ? IMAGE_NT_OPTIONAL_HDR64_MAGIC : IMAGE_NT_OPTIONAL_HDR32_MAGIC);
        return at<std::uint16_t>(optionalHeader + offsetof(IMAGE_OPTIONAL_HEADER32, DllCharacteristics));
    }
};

TEST_F(ProgramImageTest, AsksForAddressSpaceRandomisationAndNoExecutableData)
{
    static_assert(offsetof(IMAGE_OPTIONAL_HEADER32, DllCharacteristics) ==
                  offsetof(IMAGE_OPTIONAL_HEADER64, DllCharacteristics));
    const std::uint16_t flags = dllCharacteristics();
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE);
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_NX_COMPAT);
    EXPECT_EQ((flags & IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA) != 0, kIs64BitBuild);
}

TEST_F(ProgramImageTest, CarriesTheStackProtectorAndTheFortifiedFunctions)
{
    // What their failure handlers say survives stripping.
    EXPECT_NE(image.find("*** stack smashing detected ***"), std::string::npos);
    EXPECT_NE(image.find("*** buffer overflow detected ***"), std::string::npos);
}

} // namespace
