// What the user reads where a paste or a drop is refused, for each reason and each kind of box: the
// refusal's own words, that the box is as it was, and a box other than the log box never told of
// as the log box.

#include "app/log_refusal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using app::Refusal;
using FileReason = win32::TextFileError::Reason;
using app::RefusedBox;
using Reason = Refusal::Reason;

// Both sentences are matched as the end of a message, so rewording either in the English table, or
// adding anything after it, fails the cases that use it. Neither passes for the other: the last 21
// characters of this one are "log box is unchanged.", which differ from "The box is unchanged." in
// the first word.
constexpr const wchar_t* kLogUnchanged = L"The log box is unchanged.";
constexpr const wchar_t* kBoxUnchanged = L"The box is unchanged.";

struct RefusalCase {
    const char* name;
    Reason reason;
    RefusedBox box;
    // A part of the text that says why, as the English table words it.
    const wchar_t* says;
    // How it ends: that the box is as it was, where it is.
    const wchar_t* endsWith;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusalCase. Without it a failing case would be printed as the raw bytes of the struct, pointers
// included.
void PrintTo(const RefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

// The sizes are compared first because the subtraction is unsigned: with a text of 4 characters
// and an end of 25 it would wrap round to a huge position, and compare would throw
// std::out_of_range instead of giving false.
bool endsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, SaysWhyAndWhichBoxIsAsItWas)
{
    const RefusalCase& refusal = GetParam();
    // Each reason gets the same filled-in refusal: 40000000 characters, an access error, and files
    // rather than text. The message has to pick out what its reason needs. The last value is why
    // DropNotReadLog expects the words for dropped files.
    const std::wstring text =
        app::refusalText(refusal.box, Refusal{refusal.reason, 40000000, ERROR_ACCESS_DENIED, true});
    EXPECT_NE(text.find(refusal.says), std::wstring::npos) << testing::PrintToString(text);
    EXPECT_TRUE(endsWith(text, refusal.endsWith)) << testing::PrintToString(text);
    // The fragment and the ending could both be right while the middle still spoke of the wrong
    // box, so the words are looked for in the whole text.
    if (refusal.box == RefusedBox::Other) {
        EXPECT_EQ(text.find(L"log box"), std::wstring::npos) << testing::PrintToString(text);
    }
}

// Three cases do not end with a box being unchanged: NoMemoryLog, TakenInPartLog and
// NoMemoryForDropLog. For TakenInPart that sentence would be untrue, as the box then holds part of
// the new text. NotHandedOver differs by box: the log box's message tells how long a log may be,
// the other's shares its fragment with NoMemoryOther.
INSTANTIATE_TEST_SUITE_P(
    Reasons, RefusalTest,
    ::testing::Values(
        RefusalCase{"BusyLog", Reason::ClipboardBusy, RefusedBox::Log, L"Another program is using the clipboard.",
                    kLogUnchanged},
        RefusalCase{"BusyOther", Reason::ClipboardBusy, RefusedBox::Other, L"Another program is using the clipboard.",
                    kBoxUnchanged},
        RefusalCase{"TooLongLog", Reason::TooLong, RefusedBox::Log, L"The log would be", kLogUnchanged},
        RefusalCase{"TooLongOther", Reason::TooLong, RefusedBox::Other, L"The box would hold", kBoxUnchanged},
        RefusalCase{"NoMemoryLog", Reason::NoMemory, RefusedBox::Log, L"not enough memory to open the log", L"log."},
        RefusalCase{"NoMemoryOther", Reason::NoMemory, RefusedBox::Other, L"not enough memory to take the pasted text",
                    kBoxUnchanged},
        RefusalCase{"NotHandedOverLog", Reason::NotHandedOver, RefusedBox::Log, L"takes logs of up to", kLogUnchanged},
        RefusalCase{"NotHandedOverOther", Reason::NotHandedOver, RefusedBox::Other,
                    L"not enough memory to take the pasted text", kBoxUnchanged},
        RefusalCase{"UnavailableOther", Reason::Unavailable, RefusedBox::Other, L"did not hand it over", kBoxUnchanged},
        RefusalCase{"NotTakenWholeOther", Reason::NotTakenWhole, RefusedBox::Other, L"could not take the whole text",
                    kBoxUnchanged},
        RefusalCase{"TakenInPartLog", Reason::TakenInPart, RefusedBox::Log, L"holds only part of the new text",
                    L"before you send."},
        RefusalCase{"FilesNotReadLog", Reason::FilesNotRead, RefusedBox::Log, L"The dropped files could not be read.",
                    kLogUnchanged},
        RefusalCase{"EmptyTextLog", Reason::EmptyText, RefusedBox::Log, L"The dropped text is empty.", kLogUnchanged},
        RefusalCase{"DropNotReadLog", Reason::DropNotRead, RefusedBox::Log, L"The dropped files could not be read.",
                    kLogUnchanged},
        RefusalCase{"NoMemoryForDropLog", Reason::NoMemoryForDrop, RefusedBox::Log,
                    L"not enough memory to take what was dropped", L"dropped."}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RefusalWithoutHeapTest, SaysThatThereWasNoMemoryInEachBoxsWords)
{
    // The reason passed in is TooLong, yet the words expected are those of a memory shortage, the
    // same "open the log" that NoMemoryLog looks for.
    const std::wstring log = app::refusalTextWithoutHeap(RefusedBox::Log, Refusal{Reason::TooLong});
    EXPECT_NE(log.find(L"open the log"), std::wstring::npos) << testing::PrintToString(log);
    const std::wstring other = app::refusalTextWithoutHeap(RefusedBox::Other, Refusal{Reason::TooLong});
    EXPECT_TRUE(endsWith(other, kBoxUnchanged)) << testing::PrintToString(other);
    // Stricter than the check in RefusalTest: not even "log" alone may appear, so the log box's
    // "open the log" would fail here too.
    EXPECT_EQ(other.find(L"log"), std::wstring::npos) << testing::PrintToString(other);
    const std::wstring files =
        app::refusalTextWithoutHeap(RefusedBox::Log, Refusal{Reason::FilesNotRead, 0, ERROR_NOT_ENOUGH_MEMORY});
    EXPECT_NE(files.find(L"dropped files"), std::wstring::npos) << testing::PrintToString(files);
    // With the heap at hand, EmptyText and DropNotRead have sentences of their own; here all three
    // reasons for a refused drop share one about memory.
    for (const Reason dropped : {Reason::EmptyText, Reason::DropNotRead, Reason::NoMemoryForDrop}) {
        const std::wstring drop = app::refusalTextWithoutHeap(RefusedBox::Log, Refusal{dropped});
        EXPECT_NE(drop.find(L"take what was dropped"), std::wstring::npos) << testing::PrintToString(drop);
    }
}

struct FileRefusalCase {
    const char* name;
    win32::TextFileError error;
    // A part of the text that says why, as the English table words it.
    const wchar_t* says;
};

void PrintTo(const FileRefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class FileRefusalTest : public ::testing::TestWithParam<FileRefusalCase> {};

// The error is built by hand in each case, so the message is judged by the reason and the path
// alone.
TEST_P(FileRefusalTest, NamesTheFileSaysWhyAndThatTheLogBoxIsAsItWas)
{
    const FileRefusalCase& refusal = GetParam();
    // The space in the name makes the search below fail if the message cuts the path short there.
    const std::wstring path = L"C:\\Logs\\station log.adi";
    const std::wstring text = app::fileRefusal(refusal.error, path);
    EXPECT_NE(text.find(refusal.says), std::wstring::npos) << testing::PrintToString(text);
    // The message for a memory shortage need not name the file, but it must still end with the log
    // box being unchanged, unlike NoMemoryLog's, which ends with "log."
    if (refusal.error.reason() != FileReason::NoMemory) {
        EXPECT_NE(text.find(path), std::wstring::npos) << testing::PrintToString(text);
    }
    EXPECT_TRUE(endsWith(text, kLogUnchanged)) << testing::PrintToString(text);
}

// The two cases over a limit carry the size that was found, and their fragments leave the number
// out. 4000000000 is more than a signed 32-bit integer holds (2147483647).
INSTANTIATE_TEST_SUITE_P(
    Reasons, FileRefusalTest,
    ::testing::Values(
        FileRefusalCase{"Folder", win32::TextFileError(FileReason::Folder), L"is a folder."},
        FileRefusalCase{"Unreadable", win32::TextFileError(FileReason::Unreadable, ERROR_ACCESS_DENIED),
                        L"could not be read."},
        FileRefusalCase{"NotText", win32::TextFileError(FileReason::NotText), L"is not a text file"},
        FileRefusalCase{"Empty", win32::TextFileError(FileReason::Empty), L"holds no text"},
        FileRefusalCase{"NoMemory", win32::TextFileError(FileReason::NoMemory, ERROR_NOT_ENOUGH_MEMORY),
                        L"not enough memory to open the log"},
        FileRefusalCase{"TooManyCharacters",
                        win32::TextFileError::overLimit(FileReason::TooManyCharacters, 400000000),
                        L"holds a log of"},
        FileRefusalCase{"TooManyBytes", win32::TextFileError::overLimit(FileReason::TooManyBytes, 4000000000),
                        L"bytes long"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FilesNotReadRefusalTest, SaysWhetherMemoryOrTheSystemKeptTheNamesBack)
{
    // Both refusals have the reason FilesNotRead and differ only in the error code, so it is the
    // code that chooses between the sentence about memory and the general one.
    const std::wstring noMemory = app::refusalText(RefusedBox::Log, Refusal{Reason::FilesNotRead, 0, ERROR_NOT_ENOUGH_MEMORY});
    EXPECT_NE(noMemory.find(L"not enough memory to take the dropped files"), std::wstring::npos)
        << testing::PrintToString(noMemory);
    const std::wstring denied = app::refusalText(RefusedBox::Log, Refusal{Reason::FilesNotRead, 0, ERROR_ACCESS_DENIED});
    EXPECT_NE(denied.find(L"The dropped files could not be read."), std::wstring::npos)
        << testing::PrintToString(denied);
    EXPECT_GT(denied.size(), std::wstring(L"The dropped files could not be read.").size() + 2)
        << "the system's reason is missing: " << testing::PrintToString(denied);
}

} // namespace
