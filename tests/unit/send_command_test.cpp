// The send command in this process, with a form of the test's own and real libraries loaded by
// the real loader: what it shows, and how it leaves the cursor.

#include "upload/send_command.h"
#include "upload/zelk_library.h"
#include "tests/support/test_support.h"
#include "win32/error_text.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <array>
#include <new>
#include <thread>

namespace {

using upload::Box;
using upload::MessageKind;
using zelk_test::buildOutputFolder;

struct ShownMessage {
    std::wstring text;
    MessageKind kind;
    HCURSOR cursor;
};

class RecordingForm final : public upload::UploadForm {
public:
    std::array<std::wstring, 3> texts{L"<CALL:4>Q1AB <EOR>", L"Q1AB", L"pw"};
    bool outOfMemory = false;
    std::vector<ShownMessage> shown;

    std::wstring boxText(Box box) const override
    {
        if (outOfMemory) {
            throw std::bad_alloc();
        }
        return texts[static_cast<std::size_t>(box)];
    }

    void showMessage(const wchar_t* text, MessageKind kind) override
    {
        shown.push_back({text, kind, GetCursor()});
    }
};

class SendCommandTest : public ::testing::Test {
protected:
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    zelk_test::TempFolder folder;
    const std::filesystem::path record = folder.path() / L"record.bin";
    const std::filesystem::path reply = folder.path() / L"reply.bin";
    zelk_test::ScopedEnvironmentVariable recordVariable{zelk_test::kRecordVariable, record.wstring()};
    zelk_test::ScopedEnvironmentVariable replyVariable{zelk_test::kReplyVariable, reply.wstring()};
    RecordingForm form;

    void SetUp() override { SetCursor(arrow); }
};

TEST_F(SendCommandTest, ShowsTheReplyWithTheCursorRestored)
{
    zelk_test::writeFile(reply, std::string("accepted\0", 9));
    upload::ZelkLibrary library((buildOutputFolder() / L"test-zelk-scripted.dll").wstring());
    upload::sendToZelk(form, library);

    ASSERT_EQ(form.shown.size(), 1U);
    EXPECT_EQ(form.shown[0].text, L"accepted");
    EXPECT_EQ(form.shown[0].kind, MessageKind::Reply);
    EXPECT_EQ(form.shown[0].cursor, arrow);
    const auto calls = zelk_test::libraryCalls(zelk_test::readLibraryEvents(record));
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].fields[zelk_test::kCursor], zelk_test::kWaitCursorShown);
    EXPECT_EQ(calls[0].fields[zelk_test::kPassword], "pw");
}

TEST_F(SendCommandTest, ExplainsALoadFailureWithTheSystemsWordsAndRestoresTheCursor)
{
    upload::ZelkLibrary library(L"no-such-zelk-library.dll");
    upload::sendToZelk(form, library);

    ASSERT_EQ(form.shown.size(), 1U);
    const std::wstring& text = form.shown[0].text;
    EXPECT_EQ(form.shown[0].kind, MessageKind::Failure);
    EXPECT_EQ(form.shown[0].cursor, arrow);
    EXPECT_NE(text.find(L"no-such-zelk-library.dll could not be loaded"), std::wstring::npos) << text;
    EXPECT_NE(text.find(win32::errorText(ERROR_MOD_NOT_FOUND) + L" (error 126)"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Your texts are kept"), std::wstring::npos) << text;
}

TEST_F(SendCommandTest, RunningOutOfMemoryIsShownAndTheLibraryIsNotTouched)
{
    form.outOfMemory = true;
    upload::ZelkLibrary library((buildOutputFolder() / L"test-zelk-scripted.dll").wstring());
    upload::sendToZelk(form, library);

    ASSERT_EQ(form.shown.size(), 1U);
    EXPECT_EQ(form.shown[0].kind, MessageKind::Failure);
    EXPECT_NE(form.shown[0].text.find(L"not enough memory"), std::wstring::npos);
    EXPECT_FALSE(std::filesystem::exists(record)) << "the library was not loaded";
}

} // namespace

TEST_F(SendCommandTest, AThreadThatCannotEnterASingleThreadedApartmentFailsThePressUntilItCan)
{
    zelk_test::writeFile(reply, std::string("accepted\0", 9));
    // A thread of its own, for the test's thread is in the apartment of an earlier test's press.
    std::thread([this] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        upload::ZelkLibrary library((buildOutputFolder() / L"test-zelk-scripted.dll").wstring());
        upload::sendToZelk(form, library);
        CoUninitialize();
        upload::sendToZelk(form, library);
        CoUninitialize();
    }).join();

    ASSERT_EQ(form.shown.size(), 2U);
    EXPECT_EQ(form.shown[0].kind, MessageKind::Failure);
    EXPECT_NE(form.shown[0].text.find(L"could not prepare its thread for the upload library (COM)"), std::wstring::npos)
        << form.shown[0].text;
    EXPECT_NE(form.shown[0].text.find(L"(error 0x80010106)"), std::wstring::npos) << form.shown[0].text;
    EXPECT_EQ(form.shown[1].text, L"accepted");
    const auto calls = zelk_test::libraryCalls(zelk_test::readLibraryEvents(record));
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].fields[zelk_test::kApartment], "STA");
}
