// An OLE drop on Form1 where memory runs short. For each N, allocation N of the drop and of what
// the window makes of it fails, once, and then again with every one after it: whichever it is, the
// drop ends as it ends with memory enough, or in one message of the program's, with the log box
// holding what it held. Never an exception into OLE's loop, a std::terminate, a box emptied or a
// message that says nothing.

#include "app/form1.h"
#include "tests/support/file_drop.h"
#include "tests/support/message_box_reader.h"
#include "tests/support/offered_data.h"
#include "tests/support/test_support.h"
#include "tests/unit/failing_allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr wchar_t kEarlierLog[] = L"<CALL:4>Q1AB <EOR>";
const std::wstring kDroppedLog = L"<CALL:5>Q7ZXY <EOR>\r\n<CALL:4>Q2CD <EOR>";

struct MemoryCase {
    const char* name;
    // The block that the source hands over, made before any allocation fails: a source is another
    // program, whose memory is its own. Null where the source fails to hand it over
    // (STG_E_MEDIUMFULL).
    std::function<HGLOBAL(const std::filesystem::path& folder)> block;
    CLIPFORMAT format;
    // What the log box holds after the drop where memory is enough; empty where it refuses the drop.
    std::wstring taken;
    // What it says where memory is enough, in parts that it holds in this order (the system's
    // text between them is the system's); none where it says nothing.
    std::vector<std::wstring> told;
    // What it may say of its own where memory runs short, besides the messages of every drop.
    std::vector<std::wstring> noMemory;
    // The most characters that the log box takes; 0 for its own most.
    WPARAM boxLimit;
};

std::filesystem::path droppedLogFile(const std::filesystem::path& folder)
{
    return folder / L"dropped log.adi";
}

void PrintTo(const MemoryCase& memoryCase, std::ostream* out)
{
    *out << memoryCase.name;
}

// How a drop ended: what the log box holds, what the program said, and how many allocations were
// refused on the way.
struct DropEnd {
    std::wstring log;
    std::vector<std::wstring> said;
    std::size_t refused;
};

class Form1DropMemoryTest : public ::testing::TestWithParam<MemoryCase> {
protected:
    void SetUp() override
    {
        window_ = FindWindowExW(nullptr, nullptr, L"ZelkUpload.Form1", nullptr);
        ASSERT_NE(window_, nullptr);
        form_->takeDrops(win32::Elevation::Standard);
        target_ = static_cast<IDropTarget*>(GetPropW(window_, zelk_test::kOleDropTargetProperty));
        ASSERT_NE(target_, nullptr) << "the window is not a drop target";
    }

    // The case's drop on a log box that holds kEarlierLog, with allocations refused as said, and
    // what the window posts itself to open it once OLE's loop has returned.
    DropEnd drop(std::size_t first, zelk_test::Refusal refusal)
    {
        const HWND logBox = GetDlgItem(window_, static_cast<int>(app::ControlId::txtADIF));
        SetWindowTextW(logBox, kEarlierLog);
        SendMessageW(logBox, EM_SETLIMITTEXT, GetParam().boxLimit, 0);
        zelk_test::OfferedData data;
        const HGLOBAL block = GetParam().block(folder_.path());
        data.offer(GetParam().format, [block] { return block; });
        if (block == nullptr) {
            data.failGetData(STG_E_MEDIUMFULL);
        }
        std::size_t refused = 0;
        {
            const zelk_test::FailingAllocations failing(first, refusal);
            DWORD effect = DROPEFFECT_COPY;
            target_->DragEnter(&data, MK_LBUTTON, {10, 10}, &effect);
            effect = DROPEFFECT_COPY;
            target_->Drop(&data, 0, {12, 12}, &effect);
            MSG message{};
            while (PeekMessageW(&message, window_, WM_APP, 0xBFFF, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
            refused = failing.refused();
        }
        return {form_->boxText(upload::Box::Adif), reader_.take(), refused};
    }

    void TearDown() override
    {
        form_.reset();
        // Form1's destruction asked for the end of the message loop, which this test does not run.
        MSG quit{};
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }

    const zelk_test::TempFolder folder_;
    zelk_test::MessageBoxReader reader_{GetCurrentThreadId()};
    std::optional<app::Form1> form_{std::in_place, GetModuleHandleW(nullptr), win32::DpiFunctions::ofThisSystem()};
    HWND window_ = nullptr;
    IDropTarget* target_ = nullptr;
};

// Whether the messages are one that holds the parts in order, or none where there are no parts.
bool saysInParts(const std::vector<std::wstring>& said, const std::vector<std::wstring>& parts)
{
    if (parts.empty() || said.size() != 1) {
        return parts.empty() && said.empty();
    }
    std::size_t at = 0;
    for (const std::wstring& part : parts) {
        if ((at = said[0].find(part, at)) == std::wstring::npos) {
            return false;
        }
        at += part.size();
    }
    return true;
}

constexpr wchar_t kLogUnchanged[] = L"\n\nThe log box is unchanged.";

TEST_P(Form1DropMemoryTest, EndsAsWithMemoryOrInAMessageWithTheLogBoxAsItWas)
{
    const std::wstring takenWithMemory = GetParam().taken.empty() ? kEarlierLog : GetParam().taken;
    // Every message that a lack of memory may end the drop in, and the case's own.
    std::vector<std::wstring> messages = {
        L"There is not enough memory to take what was dropped.",
        L"There is not enough memory to open the log.",
        std::wstring(L"The box could not take the whole text: there was not enough memory for it.") + kLogUnchanged,
    };
    messages.insert(messages.end(), GetParam().noMemory.begin(), GetParam().noMemory.end());
    for (const zelk_test::Refusal refusal : {zelk_test::Refusal::Once, zelk_test::Refusal::FromThenOn}) {
        DropEnd end{};
        std::size_t first = 0;
        do {
            SCOPED_TRACE("allocation " + std::to_string(first) + " fails" +
                         (refusal == zelk_test::Refusal::Once ? " once" : ", and every one after it"));
            end = drop(first++, refusal);
            if (end.log == takenWithMemory && saysInParts(end.said, GetParam().told)) {
                continue;
            }
            EXPECT_NE(end.refused, 0U) << "with memory enough the box holds " << testing::PrintToString(end.log)
                                       << " and the program said " << testing::PrintToString(end.said);
            EXPECT_EQ(end.log, kEarlierLog) << "the log box changed";
            ASSERT_EQ(end.said.size(), 1U) << "one message: " << testing::PrintToString(end.said);
            EXPECT_NE(std::find(messages.begin(), messages.end(), end.said[0]), messages.end())
                << testing::PrintToString(end.said[0]);
        } while (end.refused > 0 && first < 10000);
        EXPECT_EQ(end.refused, 0U) << "the drop never ended without a refused allocation";
    }
}

template <typename Character>
HGLOBAL textBlock(const std::basic_string<Character>& text)
{
    return zelk_test::globalTextOf(text);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, Form1DropMemoryTest,
    ::testing::Values(
        MemoryCase{"File",
                   [](const std::filesystem::path& folder) {
                       zelk_test::writeFile(droppedLogFile(folder), zelk_test::utf8FromWide(kDroppedLog));
                       return zelk_test::fileDropOf({droppedLogFile(folder).wstring()});
                   },
                   CF_HDROP, kDroppedLog, {},
                   {std::wstring(L"There is not enough memory to open the log.") + kLogUnchanged}, 0},
        MemoryCase{"Text", [](const std::filesystem::path&) { return textBlock(kDroppedLog); }, CF_UNICODETEXT,
                   kDroppedLog, {}, {}, 0},
        MemoryCase{"AnsiText",
                   [](const std::filesystem::path&) { return textBlock(zelk_test::ansiFromWide(kDroppedLog)); },
                   CF_TEXT, kDroppedLog, {}, {}, 0},
        MemoryCase{"EmptyText", [](const std::filesystem::path&) { return textBlock(std::wstring()); }, CF_UNICODETEXT,
                   {}, {std::wstring(L"The dropped text is empty.") + kLogUnchanged}, {}, 0},
        MemoryCase{"FilesNotHandedOver", [](const std::filesystem::path&) -> HGLOBAL { return nullptr; }, CF_HDROP, {},
                   {L"The dropped files could not be read.\n\n", L"0x80030070)", kLogUnchanged}, {}, 0},
        // Less room than the text needs, as where the edit finds no memory for the rest: the box
        // holds its text of before again.
        MemoryCase{"TextTheBoxTakesOnlyInPart", [](const std::filesystem::path&) { return textBlock(kDroppedLog); },
                   CF_UNICODETEXT, {},
                   {std::wstring(L"The box could not take the whole text: there was not enough memory for it.") +
                    kLogUnchanged},
                   {}, kDroppedLog.size() - 5}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
