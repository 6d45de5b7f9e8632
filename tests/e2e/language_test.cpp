// The program's own messages in the user's language: the real program shows its table's texts,
// filled in. ctest runs these cases once in each locale (a Wine process takes the user's language
// from the locale that it starts in, and its programs inherit it), naming the table that the
// program should read in ZELK_EXPECTED_LANGUAGE.

#include "messages/message_ids.h"
#include "tests/e2e/upload_program.h"
#include "tests/support/string_tables.h"
#include "win32/string_resource.h"
#include "win32/unique_handle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwctype>
#include <vector>

namespace zelk_test {
namespace {

// Stands in a message's expected text for what the system or the address space decides: the
// system's own error text, an offset.
constexpr wchar_t kAnything = L'\x01';

// A message as the program's image holds it in the given language, its inserts filled in by the
// platform's own FormatMessage.
std::wstring tableText(LANGID language, UINT id, const std::vector<std::wstring>& inserts = {})
{
    static const HMODULE image =
        LoadLibraryExW((buildOutputFolder() / L"zelk-upload.exe").c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    const std::wstring pattern(win32::resourceString(image, id, language));
    if (pattern.empty()) {
        ADD_FAILURE() << "no message " << id << " in table " << language;
        return {};
    }
    std::vector<DWORD_PTR> arguments;
    for (const std::wstring& insert : inserts) {
        arguments.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
    }
    arguments.resize(9, reinterpret_cast<DWORD_PTR>(L""));
    wchar_t* filled = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER, pattern.c_str(),
        0, 0, reinterpret_cast<wchar_t*>(&filled), 0, reinterpret_cast<va_list*>(arguments.data()));
    std::wstring text(filled, length);
    LocalFree(filled);
    return text;
}

void deleteBitmap(HBITMAP bitmap) noexcept
{
    DeleteObject(bitmap);
}
using UniqueBitmap = win32::UniqueHandle<HBITMAP, deleteBitmap>;

// The characters of the text that are drawn as no character at all. The window and every message
// box of the program draw in the system's message font, which the test's process, in the same
// locale, gets as the program does. A character that the font lacks, Windows and Wine draw from a
// font that the system links to it (Wine 10 keeps Tahoma as the message font in Japanese), so
// such a character is drawn here as the program's text is drawn, and compared with a
// noncharacter, which no font has.
std::wstring charactersWithoutGlyphs(const std::wstring& text)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        ADD_FAILURE() << "no message font";
        return text;
    }
    const win32::UniqueFont font(CreateFontIndirectW(&metrics.lfMessageFont));
    constexpr int kSide = 64;
    BITMAPINFO format{};
    format.bmiHeader = {sizeof format.bmiHeader, kSide, -kSide, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const UniqueBitmap canvas(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ fontBefore = SelectObject(dc, font.get());
    const HGDIOBJ canvasBefore = SelectObject(dc, canvas.get());
    const auto drawn = [&](wchar_t character) {
        PatBlt(dc, 0, 0, kSide, kSide, WHITENESS);
        TextOutW(dc, 8, 8, &character, 1);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        return std::vector<std::uint32_t>(pixels, pixels + kSide * kSide);
    };
    const std::vector<std::uint32_t> noCharacter = drawn(L'\xFDD0');
    std::vector<WORD> glyphs(text.size());
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    std::wstring missing;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const wchar_t character = text[index];
        if (glyphs[index] == 0xFFFF && character > L' ' && !iswspace(character) && drawn(character) == noCharacter) {
            missing.push_back(character);
        }
    }
    SelectObject(dc, canvasBefore);
    SelectObject(dc, fontBefore);
    DeleteDC(dc);
    return missing;
}

// Every text that the box shows, its buttons' included, drawn in real glyphs.
void expectDrawn(const MessageBoxView& box)
{
    std::wstring texts = box.caption + box.text;
    for (const int id : box.buttonIds) {
        texts += windowText(GetDlgItem(box.window, id));
    }
    EXPECT_EQ(utf8FromWide(charactersWithoutGlyphs(texts)), "") << "drawn as empty boxes in the message font";
}

// Whether the text is the pattern, each kAnything in it standing for one or more characters.
bool matches(const std::wstring& text, const std::wstring& pattern)
{
    std::vector<std::wstring> pieces(1);
    for (const wchar_t character : pattern) {
        if (character == kAnything) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(character);
        }
    }
    if (text.compare(0, pieces.front().size(), pieces.front()) != 0) {
        return false;
    }
    std::size_t at = pieces.front().size();
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        const bool last = index + 1 == pieces.size();
        const std::size_t found = last ? (text.size() >= pieces[index].size() ? text.size() - pieces[index].size()
                                                                              : std::wstring::npos)
                                       : text.find(pieces[index], at + 1);
        if (found == std::wstring::npos || found < at + 1 ||
            text.compare(found, pieces[index].size(), pieces[index]) != 0) {
            return false;
        }
        at = found + pieces[index].size();
    }
    return at == text.size();
}

class LanguageTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<std::wstring> expected = environmentVariable(L"ZELK_EXPECTED_LANGUAGE");
        if (!expected) {
            GTEST_SKIP() << "ctest runs these in each locale, naming the table in ZELK_EXPECTED_LANGUAGE";
        }
        table_ = static_cast<LANGID>(std::stoul(*expected, nullptr, 16));
    }

    [[nodiscard]] std::wstring text(UINT id, const std::vector<std::wstring>& inserts = {}) const
    {
        return tableText(table_, id, inserts);
    }

    static void expectShown(const MessageBoxView& box, const std::wstring& expected)
    {
        EXPECT_TRUE(matches(box.text, expected))
            << "shown:    " << testing::PrintToString(box.text) << "\nexpected: " << testing::PrintToString(expected);
        expectDrawn(box);
    }

    [[nodiscard]] LANGID table() const { return table_; }

private:
    LANGID table_ = 0;
};

TEST_F(LanguageTest, APressWithNoLibrarySaysSoWithTheSystemsTextAndCode)
{
    ProgramSetup setup;
    setup.libraryBesideProgram.clear();
    const UploadProgram program(setup);
    const MessageBoxView box = program.pressAndReadReply();
    expectShown(box, text(IDS_LIBRARY_NOT_LOADED, {L"zelk.DLL"}) + L"\n\n" +
                         text(IDS_SYSTEM_ERROR, {std::wstring(1, kAnything), L"126"}) + L"\n\n" +
                         text(IDS_LIBRARY_NOT_FOUND_ADVICE, {L"zelk.DLL"}) + L"\n\n" + text(IDS_TEXTS_KEPT));
}

TEST_F(LanguageTest, ARefusedDropSaysWhy)
{
    const TempFolder folder;
    writeFile(folder.path() / L"one.adi", "<EOR>");
    writeFile(folder.path() / L"two.adi", "<EOR>");
    const UploadProgram program;
    program.dropFromInside({folder.path() / L"one.adi", folder.path() / L"two.adi"});
    const MessageBoxView box = program.waitForMessageBox();
    expectShown(box, text(IDS_DROP_ONE_LOG) + L"\n\n" + text(IDS_LOG_UNCHANGED));
    program.dismiss(box);
}

TEST_F(LanguageTest, ACrashReportIsInTheUsersLanguage)
{
    ProgramSetup setup;
    setup.libraryCrash = kCrashByNullWrite;
    const UploadProgram program(setup);
    program.press();
    const MessageBoxView box = program.waitForMessageBox();
    const std::wstring nullAddress = sizeof(void*) == 4 ? L"0x00000000" : L"0x0000000000000000";
    expectShown(box, text(IDS_CRASH_IN_LIBRARY, {L"zelk.DLL"}) + L"\n\n" +
                         text(IDS_EXCEPTION_WRITING,
                              {L"0xC0000005", text(IDS_MEANING_ACCESS_VIOLATION), nullAddress}) +
                         L"\n" + text(IDS_EXCEPTION_IN_MODULE, {L"zelk.DLL", std::wstring(1, kAnything)}) + L"\n\n" +
                         text(IDS_CRASH_CHECK_ACCOUNT) + L"\n\n" + text(IDS_CRASH_CLOSES, {L"Zelk Upload"}));
    program.dismiss(box);
    EXPECT_EQ(program.waitForExitCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

// Form1's own texts, which are the same in every language, and every message of the language's
// table, each of which some message box shows.
TEST_F(LanguageTest, TheWindowAndEveryMessageAreDrawnInRealGlyphs)
{
    const UploadProgram program;
    std::wstring texts;
    for (const app::ControlDefinition& control : app::kForm1Controls) {
        texts += program.text(control.id);
    }
    texts += windowText(program.form());
    EXPECT_EQ(utf8FromWide(charactersWithoutGlyphs(texts)), "") << "Form1's texts";
    const HMODULE image = LoadLibraryExW((buildOutputFolder() / L"zelk-upload.exe").c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    const auto tables = stringTablesOf(image);
    FreeLibrary(image);
    const auto messages = tables.find(table());
    ASSERT_NE(messages, tables.end()) << "the program has no table for this language";
    for (const auto& [id, message] : messages->second) {
        EXPECT_EQ(utf8FromWide(charactersWithoutGlyphs(message)), "") << "message " << id;
    }
}

// The wildcard itself, so that a test above cannot pass on a pattern that matches anything.
TEST(LanguageTestPattern, MatchesOnlyWhatThePatternAllows)
{
    const std::wstring gap(1, kAnything);
    EXPECT_TRUE(matches(L"Error: gone (error 126)", L"Error: " + gap + L" (error 126)"));
    EXPECT_FALSE(matches(L"Error:  (error 126)", L"Error: " + gap + L" (error 126)"));
    EXPECT_FALSE(matches(L"Error: gone (error 127)", L"Error: " + gap + L" (error 126)"));
    EXPECT_FALSE(matches(L"Fehler: gone (error 126)", L"Error: " + gap + L" (error 126)"));
    EXPECT_TRUE(matches(L"at 0x1234.", L"at " + gap + L"."));
    EXPECT_FALSE(matches(L"at 0x1234. More", L"at " + gap + L"."));
}

} // namespace
} // namespace zelk_test
