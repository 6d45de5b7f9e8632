// The stand-in library, called in this process with a reply buffer that ends at a page that
// cannot be touched: a write past its 1001 bytes would crash the test.

#include "upload/zelk_library.h"
#include "tests/support/test_support.h"
#include "win32/exported_function.h"
#include "win32/unique_handle.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr std::size_t kReplyCapacity = 1001;

class GuardedReplyBuffer {
public:
    GuardedReplyBuffer()
    {
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        pageSize_ = system.dwPageSize;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * pageSize_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous = 0;
        VirtualProtect(base_ + pageSize_, pageSize_, PAGE_NOACCESS, &previous);
        std::memset(data(), ' ', kReplyCapacity - 1);
        data()[kReplyCapacity - 1] = '\0';
    }
    GuardedReplyBuffer(const GuardedReplyBuffer&) = delete;
    GuardedReplyBuffer& operator=(const GuardedReplyBuffer&) = delete;
    ~GuardedReplyBuffer() { VirtualFree(base_, 0, MEM_RELEASE); }
    char* data() noexcept { return base_ + pageSize_ - kReplyCapacity; }

private:
    std::size_t pageSize_ = 0;
    char* base_ = nullptr;
};

class StandInTest : public ::testing::Test {
protected:
    win32::UniqueModule library{LoadLibraryW(zelk_test::standInLibrary().c_str())};
    upload::SendZelkEntry sendZelk = nullptr;
    GuardedReplyBuffer reply;

    void SetUp() override
    {
        ASSERT_TRUE(library);
        sendZelk = win32::exportedFunction<upload::SendZelkEntry>(library.get(), "SendZELK");
        ASSERT_NE(sendZelk, nullptr);
    }

    std::string send(std::string adif, std::string callsign, std::string password)
    {
        sendZelk(adif.data(), callsign.data(), password.data(), reply.data());
        return std::string(reply.data(), strnlen(reply.data(), kReplyCapacity));
    }
};

TEST_F(StandInTest, CountsRecordsWhateverTheCaseOfTheirEndTag)
{
    const std::string text = send("<EOH> <CALL:4>Q1AB <EOR>\r\n<CALL:4>Q2CD <eor>\r\n<CALL:4>Q3EF <Eor>", "Q9ZX", "pw");
    EXPECT_NE(text.find("3 records"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Q9ZX\""), std::string::npos) << text;
    EXPECT_NE(text.find("nothing was sent"), std::string::npos) << text;
}

TEST_F(StandInTest, NeverEchoesThePassword)
{
    EXPECT_EQ(send("<EOR>", "Q9ZX", "Pw9-unique").find("Pw9-unique"), std::string::npos);
}

TEST_F(StandInTest, AHugeCallSignOnlyShortensTheReply)
{
    const std::string text = send("<EOR>", std::string(50000, 'Q'), "pw");
    EXPECT_EQ(text.size(), kReplyCapacity - 1);
}

TEST_F(StandInTest, EmptyTextsAreFine)
{
    EXPECT_NE(send("", "", "").find("0 records"), std::string::npos);
}

} // namespace
