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

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <optional>
#include <string>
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

void deleteDc(HDC dc) noexcept
{
    DeleteDC(dc);
}
using UniqueDc = win32::UniqueHandle<HDC, deleteDc>;

// The system's message font, drawing one character at a time on a canvas of the test's own. The
// window and every message box of the program draw in that font, which the test's process, in
// the same locale, gets as the program does. A character is drawn with the top of its line a line
// below the canvas's top, so that ink above or below the line shows.
class MessageFontCanvas {
public:
    MessageFontCanvas()
    {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            ADD_FAILURE() << "no message font";
            return;
        }
        font_.reset(CreateFontIndirectW(&metrics.lfMessageFont));
        fontBefore_ = SelectObject(dc_.get(), font_.get());
        TEXTMETRICW line{};
        GetTextMetricsW(dc_.get(), &line);
        lineHeight_ = line.tmHeight;
        width_ = 3 * line.tmMaxCharWidth;
        height_ = 3 * lineHeight_;
        BITMAPINFO format{};
        format.bmiHeader = {sizeof format.bmiHeader, width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        canvas_.reset(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits_, nullptr, 0));
        canvasBefore_ = SelectObject(dc_.get(), canvas_.get());
    }

    MessageFontCanvas(const MessageFontCanvas&) = delete;
    MessageFontCanvas& operator=(const MessageFontCanvas&) = delete;

    ~MessageFontCanvas()
    {
        SelectObject(dc_.get(), canvasBefore_);
        SelectObject(dc_.get(), fontBefore_);
    }

    [[nodiscard]] bool ready() const { return bits_ != nullptr; }

    // Whether the font itself has a glyph for each character of the text: Windows and Wine draw
    // one that it lacks from a font that the system links to it (Wine 10 keeps Tahoma as the
    // message font in Japanese), or as an empty box.
    [[nodiscard]] std::vector<bool> hasGlyphs(const std::wstring& text) const
    {
        std::vector<WORD> glyphs(text.size());
        GetGlyphIndicesW(dc_.get(), text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS);
        std::vector<bool> has;
        for (const WORD glyph : glyphs) {
            has.push_back(glyph != 0xFFFF);
        }
        return has;
    }

    // The canvas's pixels with the character drawn on it.
    std::vector<std::uint32_t> drawn(wchar_t character)
    {
        PatBlt(dc_.get(), 0, 0, width_, height_, WHITENESS);
        TextOutW(dc_.get(), width_ / 3, lineHeight_, &character, 1);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits_);
        return std::vector<std::uint32_t>(pixels, pixels + static_cast<std::size_t>(width_) * height_);
    }

    struct Rows {
        int first;
        int last;
    };
    // The rows of the character's ink, counted from the top of its line; none if it has no ink.
    std::optional<Rows> inkRows(wchar_t character)
    {
        const std::vector<std::uint32_t> pixels = drawn(character);
        std::optional<Rows> rows;
        for (int row = 0; row < height_; ++row) {
            const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(row) * width_;
            if (std::any_of(begin, begin + width_, [](std::uint32_t pixel) { return (pixel & 0xFFFFFF) != 0xFFFFFF; })) {
                rows = Rows{rows ? rows->first : row - lineHeight_, row - lineHeight_};
            }
        }
        return rows;
    }

    [[nodiscard]] int lineHeight() const { return lineHeight_; }

private:
    UniqueDc dc_{CreateCompatibleDC(nullptr)};
    win32::UniqueFont font_;
    UniqueBitmap canvas_;
    void* bits_ = nullptr;
    HGDIOBJ fontBefore_ = nullptr;
    HGDIOBJ canvasBefore_ = nullptr;
    int lineHeight_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Whether the character is one that draws no ink.
bool isBlank(wchar_t character)
{
    return character <= L' ' || iswspace(character);
}

// The characters of the text that are drawn as no character at all. A character that the font
// lacks is drawn here as the program's text is drawn, and compared with a noncharacter, which no
// font has.
std::wstring charactersWithoutGlyphs(const std::wstring& text)
{
    MessageFontCanvas canvas;
    if (!canvas.ready()) {
        return text;
    }
    const std::vector<std::uint32_t> noCharacter = canvas.drawn(L'\xFDD0');
    const std::vector<bool> hasGlyph = canvas.hasGlyphs(text);
    std::wstring missing;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const wchar_t character = text[index];
        if (!hasGlyph[index] && !isBlank(character) && canvas.drawn(character) == noCharacter) {
            missing.push_back(character);
        }
    }
    return missing;
}

// The characters of the text that are drawn cut, each with the rows of its ink counted from its
// line's top: a box clips its text at its line's top and bottom, so ink beyond them is lost, and a
// character without ink, such as a stroke that a font's hinting makes thinner than a pixel, shows
// as a space.
std::string charactersDrawnCut(const std::wstring& text)
{
    MessageFontCanvas canvas;
    if (!canvas.ready()) {
        return "no canvas";
    }
    std::wstring seen;
    std::string cut;
    for (const wchar_t character : text) {
        if (isBlank(character) || seen.find(character) != std::wstring::npos) {
            continue;
        }
        seen.push_back(character);
        const std::optional<MessageFontCanvas::Rows> ink = canvas.inkRows(character);
        if (!ink) {
            cut += utf8FromWide(std::wstring(1, character)) + " (no ink) ";
        } else if (ink->first < 0 || ink->last >= canvas.lineHeight()) {
            cut += utf8FromWide(std::wstring(1, character)) + " (rows " + std::to_string(ink->first) + " to " +
                   std::to_string(ink->last) + " of 0 to " + std::to_string(canvas.lineHeight() - 1) + ") ";
        }
    }
    return cut;
}

// Every text that the box shows, its buttons' included, drawn whole in real glyphs.
void expectDrawn(const MessageBoxView& box)
{
    std::wstring texts = box.caption + box.text;
    for (const int id : box.buttonIds) {
        texts += windowText(GetDlgItem(box.window, id));
    }
    EXPECT_EQ(utf8FromWide(charactersWithoutGlyphs(texts)), "") << "drawn as empty boxes in the message font";
    EXPECT_EQ(charactersDrawnCut(texts), "") << "drawn cut in the message font";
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
// table, each of which some message box shows: in real glyphs, and whole.
TEST_F(LanguageTest, TheWindowAndEveryMessageAreDrawnWholeInRealGlyphs)
{
    const UploadProgram program;
    std::wstring texts;
    for (const app::ControlDefinition& control : app::kForm1Controls) {
        texts += program.text(control.id);
    }
    texts += static_cast<wchar_t>(SendMessageW(program.control(app::ControlId::txtPassword), EM_GETPASSWORDCHAR, 0, 0));
    texts += windowText(program.form());
    EXPECT_EQ(utf8FromWide(charactersWithoutGlyphs(texts)), "") << "Form1's texts";
    EXPECT_EQ(charactersDrawnCut(texts), "") << "Form1's texts";
    const HMODULE image = LoadLibraryExW((buildOutputFolder() / L"zelk-upload.exe").c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    const auto tables = stringTablesOf(image);
    FreeLibrary(image);
    const auto messages = tables.find(table());
    ASSERT_NE(messages, tables.end()) << "the program has no table for this language";
    for (const auto& [id, message] : messages->second) {
        EXPECT_EQ(utf8FromWide(charactersWithoutGlyphs(message)), "") << "message " << id;
        EXPECT_EQ(charactersDrawnCut(message), "") << "message " << id;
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
