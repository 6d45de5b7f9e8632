// The send command in this process, with a form of the test's own and real libraries loaded by
// the real loader: what it shows, and how it leaves the cursor.

#include "upload/send_command.h"
#include "upload/zelk_library.h"
#include "messages/message_ids.h"
#include "messages/messages.h"
#include "tests/support/test_support.h"
#include "tests/unit/failing_allocation.h"
#include "win32/error_text.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <array>
#include <cwchar>
#include <functional>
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

namespace {

// A form that keeps what it is shown in room of its own, made before any allocation is refused:
// its part of a press needs no heap, as the message box needs none.
class MemoryRecordingForm final : public upload::UploadForm {
public:
    std::array<std::wstring, 3> texts;
    std::size_t shownCount = 0;
    MessageKind shownKind = MessageKind::Reply;

    std::wstring boxText(Box box) const override { return texts[static_cast<std::size_t>(box)]; }

    void showMessage(const wchar_t* text, MessageKind kind) override
    {
        if (shownCount++ == 0) {
            std::wcsncpy(shown_.data(), text, shown_.size() - 1);
            shownKind = kind;
        }
    }

    [[nodiscard]] std::wstring shown() const { return shown_.data(); }

private:
    std::array<wchar_t, 8192> shown_{};
};

struct PressCase {
    const char* name;
    std::array<std::wstring, 3> texts;
    // The reply's bytes; none where the library is missing.
    std::optional<std::string> reply;
};

void PrintTo(const PressCase& pressCase, std::ostream* out)
{
    *out << pressCase.name;
}

class SendCommandMemoryTest : public SendCommandTest, public ::testing::WithParamInterface<PressCase> {
protected:
    struct PressEnd {
        std::wstring shown;
        std::size_t shownCount;
        MessageKind kind;
        bool called;
        std::size_t refused;
    };

    PressEnd press(std::size_t first, zelk_test::Refusal refusal)
    {
        MemoryRecordingForm memoryForm;
        memoryForm.texts = GetParam().texts;
        const std::size_t callsBefore = std::filesystem::exists(record) ? zelk_test::libraryCalls(zelk_test::readLibraryEvents(record)).size() : 0;
        std::size_t refused = 0;
        // Made with the window, as the program's is; loaded by the press.
        upload::ZelkLibrary library(
            (GetParam().reply ? buildOutputFolder() / L"test-zelk-scripted.dll" : folder.path() / L"zelk.dll").wstring());
        {
            const zelk_test::FailingAllocations failing(first, refusal);
            upload::sendToZelk(memoryForm, library);
            refused = failing.refused();
        }
        const std::size_t callsAfter = std::filesystem::exists(record) ? zelk_test::libraryCalls(zelk_test::readLibraryEvents(record)).size() : 0;
        return {memoryForm.shown(), memoryForm.shownCount, memoryForm.shownKind, callsAfter > callsBefore, refused};
    }
};

// Allocation N of a press refused, once, and then with every one after it, for each N: the press
// ends as it does with memory enough, or in one message. Before the library's call that message
// says that nothing was sent; after it, it is the library's reply alone, without the notes that
// found no memory: never that nothing was sent, which would have the user send the log again.
TEST_P(SendCommandMemoryTest, EndsAsWithMemoryOrInOneMessageThatTellsWhetherTheLibraryWasCalled)
{
    if (GetParam().reply) {
        zelk_test::writeFile(reply, *GetParam().reply);
    }
    const PressEnd withMemory = press(0, zelk_test::Refusal::Once);
    ASSERT_EQ(withMemory.refused, 1U);
    const PressEnd unrefused = press(1000000, zelk_test::Refusal::Once);
    ASSERT_EQ(unrefused.refused, 0U);
    ASSERT_EQ(unrefused.shownCount, 1U);
    ASSERT_EQ(unrefused.called, GetParam().reply.has_value());
    const std::wstring nothingSent =
        messages::textWithoutHeap({{IDS_NO_MEMORY_FOR_TEXTS, {L"8"}}, {IDS_NOTHING_SENT_CLOSE_PROGRAMS}});
    const std::wstring replyAlone = unrefused.shown.substr(0, unrefused.shown.find(L"\n\n"));
    for (const zelk_test::Refusal refusal : {zelk_test::Refusal::Once, zelk_test::Refusal::FromThenOn}) {
        PressEnd end{};
        std::size_t first = 0;
        do {
            SCOPED_TRACE("allocation " + std::to_string(first) + " refused" +
                         (refusal == zelk_test::Refusal::Once ? " once" : ", and every one after it"));
            end = press(first++, refusal);
            ASSERT_EQ(end.shownCount, 1U) << "one message";
            if (end.shown == unrefused.shown && end.kind == unrefused.kind) {
                continue;
            }
            if (end.called) {
                EXPECT_EQ(end.shown, replyAlone) << "once the library has been called";
                EXPECT_EQ(end.kind, MessageKind::Reply);
            } else {
                EXPECT_EQ(end.shown, nothingSent) << "before the library's call";
                EXPECT_EQ(end.kind, MessageKind::Failure);
            }
        } while (end.refused > 0 && first < 10000);
        EXPECT_EQ(end.refused, 0U) << "the press never ended without a refused allocation";
    }
}

// A character that no ANSI code page but UTF-8 has: where the code page lacks it, the reply comes
// with a note of each box that it changed.
constexpr wchar_t kNoCodePagesCharacter[] = L"\u16A0";

INSTANTIATE_TEST_SUITE_P(
    Presses, SendCommandMemoryTest,
    ::testing::Values(
        PressCase{"Replied", {L"<CALL:4>Q1AB <EOR>", L"Q1AB", L"pw"}, std::string("accepted\0", 9)},
        PressCase{"RepliedWithNotes",
                  {std::wstring(L"<NAME:1>") + kNoCodePagesCharacter + L" <EOR>", std::wstring(L"Q1") + kNoCodePagesCharacter,
                   std::wstring(L"p") + kNoCodePagesCharacter},
                  std::string(1200, 'r')},
        PressCase{"LibraryMissing", {L"<CALL:4>Q1AB <EOR>", L"Q1AB", L"pw"}, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
