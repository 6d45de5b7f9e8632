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
#include <usp10.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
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

// The rows of a drawing that hold ink: those with a pixel of another colour than the background.
struct Rows {
    int first;
    int last;
};
std::optional<Rows> inkRowsOf(const std::vector<std::uint32_t>& pixels, int width, std::uint32_t background)
{
    std::optional<Rows> rows;
    for (int row = 0; static_cast<std::size_t>((row + 1) * width) <= pixels.size(); ++row) {
        const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(row) * width;
        if (std::any_of(begin, begin + width,
                        [&](std::uint32_t pixel) { return (pixel & 0xFFFFFF) != (background & 0xFFFFFF); })) {
            rows = Rows{rows ? rows->first : row, row};
        }
    }
    return rows;
}

// Which columns of a drawing hold ink.
std::vector<bool> inkedColumns(const std::vector<std::uint32_t>& pixels, int width, std::uint32_t background)
{
    std::vector<bool> inked(static_cast<std::size_t>(width));
    for (std::size_t at = 0; at < pixels.size(); ++at) {
        if ((pixels[at] & 0xFFFFFF) != (background & 0xFFFFFF)) {
            inked[at % inked.size()] = true;
        }
    }
    return inked;
}

// A pixel of a drawing.
struct Pixel {
    int row;
    int column;
    bool operator<(const Pixel& other) const { return std::tie(row, column) < std::tie(other.row, other.column); }
};

// The columns from the first with ink to the last, as the characters of a line: '#' for one with
// ink, '.' for one without. Two drawings of a text with the same line hold their glyphs in the
// same places.
std::string columnPattern(const std::vector<bool>& inked)
{
    const auto first = std::find(inked.begin(), inked.end(), true);
    const auto last = std::find(inked.rbegin(), std::make_reverse_iterator(first), true).base();
    std::string pattern;
    std::transform(first, last, std::back_inserter(pattern), [](bool ink) { return ink ? '#' : '.'; });
    return pattern;
}

// A 32-bit top-down bitmap of its own, selected into a memory DC.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO format{};
        format.bmiHeader = {sizeof format.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap_.reset(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits_, nullptr, 0));
        bitmapBefore_ = SelectObject(dc_.get(), bitmap_.get());
    }

    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    ~Canvas() { SelectObject(dc_.get(), bitmapBefore_); }

    [[nodiscard]] bool ready() const { return bits_ != nullptr; }
    [[nodiscard]] HDC dc() const { return dc_.get(); }

    [[nodiscard]] std::vector<std::uint32_t> pixels() const
    {
        GdiFlush();
        const auto* first = static_cast<const std::uint32_t*>(bits_);
        const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        return std::vector<std::uint32_t>(first, first + count);
    }

private:
    UniqueDc dc_{CreateCompatibleDC(nullptr)};
    UniqueBitmap bitmap_;
    void* bits_ = nullptr;
    HGDIOBJ bitmapBefore_ = nullptr;
    int width_;
    int height_;
};

// A line laid out by Uniscribe, as an edit box lays its text out, with the fonts that Uniscribe
// falls back to.
class UniscribeLine {
public:
    UniscribeLine(HDC dc, const std::wstring& line)
    {
        const int length = static_cast<int>(line.size());
        if (FAILED(ScriptStringAnalyse(dc, line.c_str(), length, length * 3 / 2 + 16, -1,
                                       SSA_GLYPHS | SSA_FALLBACK | SSA_LINK, 0, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, &analysis_))) {
            ADD_FAILURE() << "Uniscribe cannot lay the text out";
            analysis_ = nullptr;
        }
    }

    UniscribeLine(const UniscribeLine&) = delete;
    UniscribeLine& operator=(const UniscribeLine&) = delete;

    ~UniscribeLine()
    {
        if (analysis_ != nullptr) {
            ScriptStringFree(&analysis_);
        }
    }

    [[nodiscard]] bool ready() const { return analysis_ != nullptr; }
    [[nodiscard]] SCRIPT_STRING_ANALYSIS analysis() const { return analysis_; }

private:
    SCRIPT_STRING_ANALYSIS analysis_ = nullptr;
};

// The system's message font, drawing a text on a canvas of the test's own. The window and every
// message box of the program draw in that font, which the test's process, in the same locale,
// gets as the program does. A text is drawn with the top of its line a line below the canvas's
// top, so that ink above or below the line shows.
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
        fontBefore_ = SelectObject(canvas_.dc(), font_.get());
        TEXTMETRICW line{};
        GetTextMetricsW(canvas_.dc(), &line);
        lineHeight_ = line.tmHeight;
        margin_ = line.tmMaxCharWidth;
    }

    MessageFontCanvas(const MessageFontCanvas&) = delete;
    MessageFontCanvas& operator=(const MessageFontCanvas&) = delete;

    ~MessageFontCanvas() { SelectObject(canvas_.dc(), fontBefore_); }

    [[nodiscard]] bool ready() const { return font_ && canvas_.ready() && 3 * lineHeight_ <= kHeight; }

    // Whether the font itself has a glyph for each character of the text: Windows and Wine draw
    // one that it lacks from a font that the system links to it (Wine 10 keeps Tahoma as the
    // message font in Japanese), or as an empty box.
    [[nodiscard]] std::vector<bool> hasGlyphs(const std::wstring& text) const
    {
        std::vector<WORD> glyphs(text.size());
        GetGlyphIndicesW(canvas_.dc(), text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS);
        std::vector<bool> has;
        for (const WORD glyph : glyphs) {
            has.push_back(glyph != 0xFFFF);
        }
        return has;
    }

    // How a control draws its text: a label as DrawTextW does, with the fonts that the system
    // links to the message font for what it lacks, and a box through Uniscribe, with the fonts
    // that Uniscribe falls back to: under Wine 10 a box's Japanese letters are a row taller.
    enum class Drawing { AsALabel, AsABox };

    // The canvas's pixels with the text drawn on it.
    std::vector<std::uint32_t> drawn(const std::wstring& text, Drawing drawing = Drawing::AsALabel)
    {
        PatBlt(canvas_.dc(), 0, 0, kWidth, kHeight, WHITENESS);
        if (drawing == Drawing::AsALabel) {
            TextOutW(canvas_.dc(), margin_, lineHeight_, text.c_str(), static_cast<int>(text.size()));
        } else if (const UniscribeLine line(canvas_.dc(), text); line.ready()) {
            ScriptStringOut(line.analysis(), margin_, lineHeight_, 0, nullptr, 0, 0, FALSE);
        }
        return canvas_.pixels();
    }

    // The pixels of the text's ink, counted from where its drawing starts.
    std::set<Pixel> inkPixels(const std::wstring& text, Drawing drawing)
    {
        const std::vector<std::uint32_t> pixels = drawn(text, drawing);
        std::set<Pixel> ink;
        for (std::size_t at = 0; at < pixels.size(); ++at) {
            if ((pixels[at] & 0xFFFFFF) != 0xFFFFFF) {
                ink.insert(Pixel{static_cast<int>(at / kWidth) - lineHeight_, static_cast<int>(at % kWidth) - margin_});
            }
        }
        return ink;
    }

    // The text's columns of ink as columnPattern gives them.
    std::string inkPattern(const std::wstring& text, Drawing drawing = Drawing::AsALabel)
    {
        return columnPattern(inkedColumns(drawn(text, drawing), kWidth, 0xFFFFFF));
    }

    // Where each character of a line starts, counted from where the line starts, as the drawing
    // lays the line out.
    std::vector<int> characterStarts(const std::wstring& line, Drawing drawing)
    {
        std::vector<int> starts(line.size());
        if (drawing == Drawing::AsALabel) {
            std::vector<int> extents(line.size());
            SIZE size{};
            GetTextExtentExPointW(canvas_.dc(), line.c_str(), static_cast<int>(line.size()), 0, nullptr,
                                  extents.data(), &size);
            for (std::size_t index = 1; index < line.size(); ++index) {
                starts[index] = extents[index - 1];
            }
        } else if (const UniscribeLine laidOut(canvas_.dc(), line); laidOut.ready()) {
            for (std::size_t index = 0; index < line.size(); ++index) {
                ScriptStringCPtoX(laidOut.analysis(), static_cast<int>(index), FALSE, &starts[index]);
            }
        }
        return starts;
    }

    // The rows of the text's ink, counted from the top of its line; none if it has no ink.
    std::optional<Rows> inkRows(const std::wstring& text, Drawing drawing = Drawing::AsALabel)
    {
        std::optional<Rows> rows = inkRowsOf(drawn(text, drawing), kWidth, 0xFFFFFF);
        if (rows) {
            rows->first -= lineHeight_;
            rows->last -= lineHeight_;
        }
        return rows;
    }

    [[nodiscard]] int lineHeight() const { return lineHeight_; }

    // How wide the text's line is.
    [[nodiscard]] int width(const std::wstring& text) const
    {
        SIZE size{};
        GetTextExtentPoint32W(canvas_.dc(), text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 200;
    Canvas canvas_{kWidth, kHeight};
    win32::UniqueFont font_;
    HGDIOBJ fontBefore_ = nullptr;
    int lineHeight_ = 0;
    int margin_ = 0;
};

// What the window's client area shows on the screen in the columns from the first to the last:
// the rows of its ink, counted from the area's top, and its columns of ink as columnPattern gives
// them. The background is the colour that most of those pixels have. Only the text's own
// columns, for a neighbour may overlap a box's or a label's edge.
struct ShownInk {
    std::optional<Rows> rows;
    std::string columns;
};
ShownInk shownInk(HWND window, int firstColumn, int lastColumn)
{
    UpdateWindow(window);
    RECT client{};
    GetClientRect(window, &client);
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min<int>(lastColumn, client.right - 1);
    const int width = lastColumn - firstColumn + 1;
    POINT origin{firstColumn, 0};
    ClientToScreen(window, &origin);
    if (width <= 0) {
        ADD_FAILURE() << "the text's columns are outside the window";
        return {};
    }
    const Canvas shot(width, client.bottom);
    if (!shot.ready()) {
        ADD_FAILURE() << "no canvas for the screen";
        return {};
    }
    const HDC screen = GetDC(nullptr);
    BitBlt(shot.dc(), 0, 0, width, client.bottom, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    const std::vector<std::uint32_t> pixels = shot.pixels();
    std::map<std::uint32_t, std::size_t> colours;
    for (const std::uint32_t pixel : pixels) {
        ++colours[pixel & 0xFFFFFF];
    }
    const auto background = std::max_element(
        colours.begin(), colours.end(), [](const auto& one, const auto& other) { return one.second < other.second; });
    if (background == colours.end()) {
        return {};
    }
    return {inkRowsOf(pixels, width, background->first),
            columnPattern(inkedColumns(pixels, width, background->first))};
}

// Whether the character is one that draws no ink.
bool isBlank(wchar_t character)
{
    return character <= L' ' || iswspace(character);
}

// The characters of the text that are drawn as no character at all. A character that the font
// lacks is drawn here as the program's text is drawn, and compared with a noncharacter, which no
// font has.
std::wstring charactersWithoutGlyphs(MessageFontCanvas& canvas, const std::wstring& text)
{
    const std::vector<std::uint32_t> noCharacter = canvas.drawn(L"\xFDD0");
    const std::vector<bool> hasGlyph = canvas.hasGlyphs(text);
    std::wstring missing;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const wchar_t character = text[index];
        if (!hasGlyph[index] && !isBlank(character) && canvas.drawn(std::wstring(1, character)) == noCharacter) {
            missing.push_back(character);
        }
    }
    return missing;
}

// The characters of the text that are drawn cut, each with the rows of its ink counted from its
// line's top: a box clips its text at its line's top and bottom, so ink beyond them is lost, and a
// character without ink, such as a stroke that a font's hinting makes thinner than a pixel, shows
// as a space.
std::string charactersDrawnCut(MessageFontCanvas& canvas, const std::wstring& text)
{
    std::wstring seen;
    std::string cut;
    for (const wchar_t character : text) {
        if (isBlank(character) || seen.find(character) != std::wstring::npos) {
            continue;
        }
        seen.push_back(character);
        const std::wstring alone(1, character);
        const std::optional<Rows> ink = canvas.inkRows(alone);
        if (!ink) {
            cut += utf8FromWide(alone) + " (no ink) ";
        } else if (ink->first < 0 || ink->last >= canvas.lineHeight()) {
            cut += utf8FromWide(alone) + " (rows " + std::to_string(ink->first) + " to " + std::to_string(ink->last) +
                   " of 0 to " + std::to_string(canvas.lineHeight() - 1) + ") ";
        }
    }
    return cut;
}

// The characters of the text whose ink runs into the next character's: any two whose ink shares a
// pixel, and a tag's delimiter (<, : and >) whose ink touches its neighbour's, even at a corner,
// for in a log they are the syntax: a font that sets its colon against the digit after it draws
// "<BAND:3:C>" as "<BAND3XC>". Letters may touch, as Tahoma's "ve" does at 11 pixels. Each line is
// laid out as the drawing lays it, and each character is then drawn alone where it stands.
std::string charactersRunTogether(MessageFontCanvas& canvas, const std::wstring& text,
                                  MessageFontCanvas::Drawing drawing)
{
    std::map<wchar_t, std::set<Pixel>> inkOf;
    const auto ink = [&](wchar_t character) -> const std::set<Pixel>& {
        const auto known = inkOf.find(character);
        return known != inkOf.end()
                   ? known->second
                   : inkOf.emplace(character, canvas.inkPixels(std::wstring(1, character), drawing)).first->second;
    };
    const auto isDelimiter = [](wchar_t character) {
        return std::wstring_view(L"<:>").find(character) != std::wstring_view::npos;
    };
    std::string together;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        const std::size_t lineEnd = std::min(text.find_first_of(L"\r\n", lineStart), text.size());
        const std::wstring line = text.substr(lineStart, lineEnd - lineStart);
        const std::vector<int> starts = canvas.characterStarts(line, drawing);
        for (std::size_t index = 0; index + 1 < line.size(); ++index) {
            if (isBlank(line[index]) || isBlank(line[index + 1])) {
                continue;
            }
            // std::map keeps its elements where they are as others come.
            const std::set<Pixel>& one = ink(line[index]);
            const std::set<Pixel>& next = ink(line[index + 1]);
            const int shift = starts[index + 1] - starts[index];
            const int reach = isDelimiter(line[index]) || isDelimiter(line[index + 1]) ? 1 : 0;
            const bool touching = std::any_of(one.begin(), one.end(), [&](const Pixel& pixel) {
                for (int row = pixel.row - reach; row <= pixel.row + reach; ++row) {
                    for (int column = pixel.column - reach; column <= pixel.column + reach; ++column) {
                        if (next.count(Pixel{row, column - shift}) != 0) {
                            return true;
                        }
                    }
                }
                return false;
            });
            if (touching) {
                together += utf8FromWide(line.substr(index, 2)) + " (in \"" +
                            utf8FromWide(line.substr(index >= 6 ? index - 6 : 0, 14)) + "\") ";
            }
        }
        lineStart = lineEnd + 1;
    }
    return together;
}

// The text in real glyphs, whole and each character apart from the next, as the prefix's message
// font draws it in a device context of the test's own: what the fonts can draw, not what a
// control drew.
void expectMessageFontDrawsWhole(const std::wstring& text, const std::string& what,
                                 MessageFontCanvas::Drawing drawing = MessageFontCanvas::Drawing::AsALabel)
{
    MessageFontCanvas canvas;
    ASSERT_TRUE(canvas.ready());
    EXPECT_EQ(utf8FromWide(charactersWithoutGlyphs(canvas, text)), "") << what << ": drawn as empty boxes";
    EXPECT_EQ(charactersDrawnCut(canvas, text), "") << what << ": drawn cut";
    EXPECT_EQ(charactersRunTogether(canvas, text, drawing), "") << what << ": characters drawn into each other";
}

// Every text that the box shows, its buttons' included, in real glyphs and whole in the message
// font (drawn by the test, as above).
void expectMessageFontDraws(const MessageBoxView& box)
{
    std::wstring texts = box.caption + box.text;
    for (const int id : box.buttonIds) {
        texts += windowText(GetDlgItem(box.window, id));
    }
    expectMessageFontDrawsWhole(texts, "the message box's texts");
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
        expectMessageFontDraws(box);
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
                         text(IDS_CHECK_ACCOUNT) + L"\n\n" + text(IDS_CRASH_CLOSES, {L"Zelk Upload"}));
    program.dismiss(box);
    EXPECT_EQ(program.waitForExitCode(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

// The text as the control shows it: a password box shows its mask for each character.
std::wstring shownText(const UploadProgram& program, const app::ControlDefinition& control)
{
    std::wstring text = program.text(control.id);
    if (control.kind == app::ControlKind::PasswordBox) {
        text.assign(text.size(),
                    static_cast<wchar_t>(SendMessageW(program.control(control.id), EM_GETPASSWORDCHAR, 0, 0)));
    }
    return text;
}

// Form1's own texts, which are the same in every language, and every message of the language's
// table, each of which some message box shows: the prefix's message font draws each in real
// glyphs, whole, and each character apart from the next. What the controls themselves show, the
// next test reads.
TEST_F(LanguageTest, TheMessageFontDrawsForm1sTextsAndEveryMessageWholeAndApartInRealGlyphs)
{
    const UploadProgram program;
    for (const app::ControlDefinition& control : app::kForm1Controls) {
        const std::wstring shown = shownText(program, control);
        const bool box = control.kind == app::ControlKind::TextBox || control.kind == app::ControlKind::PasswordBox;
        expectMessageFontDrawsWhole(shown, "Form1's \"" + utf8FromWide(shown.substr(0, 24)) + "\"",
                                    box ? MessageFontCanvas::Drawing::AsABox : MessageFontCanvas::Drawing::AsALabel);
    }
    expectMessageFontDrawsWhole(windowText(program.form()), "Form1's title");
    const HMODULE image = LoadLibraryExW((buildOutputFolder() / L"zelk-upload.exe").c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    const auto tables = stringTablesOf(image);
    FreeLibrary(image);
    const auto messages = tables.find(table());
    ASSERT_NE(messages, tables.end()) << "the program has no table for this language";
    for (const auto& [id, message] : messages->second) {
        expectMessageFontDrawsWhole(message, "message " + std::to_string(id));
    }
}

// Each box and label shows its line whole, and each of its characters where the message font puts
// it: its text's ink on the screen takes as many rows as the same text drawn in the message font
// without a box around it, and the same columns, so that what the other test finds of the font's
// drawing holds for the controls' own (an edit box of Wine's has drawn the colons of a log in
// another place than the font's layout gives, into the next character). The call sign box shows
// too a line of the log's own sample and of the language's letters, which a user may type into
// any box. The log box is left out for its caret, and the button for its frame, which are ink too.
TEST_F(LanguageTest, EachBoxAndLabelShowsItsLineWholeAndItsCharactersWhereTheFontPutsThem)
{
    const UploadProgram program;
    MessageFontCanvas canvas;
    ASSERT_TRUE(canvas.ready());
    const auto rowsOf = [](const std::optional<Rows>& rows) { return rows ? rows->last - rows->first + 1 : 0; };
    const auto expectShownWhole = [&](app::ControlId id, app::ControlKind kind, const std::wstring& text) {
        SCOPED_TRACE(utf8FromWide(text));
        const auto drawing =
            kind == app::ControlKind::Label ? MessageFontCanvas::Drawing::AsALabel : MessageFontCanvas::Drawing::AsABox;
        const int drawnRows = rowsOf(canvas.inkRows(text, drawing));
        const std::string drawnColumns = canvas.inkPattern(text, drawing);
        ASSERT_GT(drawnRows, 0) << "the text has no ink";
        // A label draws from its left edge, a box from its left margin; a column more on either
        // side for a glyph's ink beyond its advance.
        const HWND control = program.control(id);
        const int left = kind == app::ControlKind::Label ? 0 : LOWORD(SendMessageW(control, EM_GETMARGINS, 0, 0));
        // The screen shows what a box has drawn once Wine has passed it on, which takes a while
        // after the box has painted: a box that cuts its line never shows its rows.
        ShownInk shown;
        waitUntil(
            [&] {
                shown = shownInk(control, left - 1, left + canvas.width(text));
                return rowsOf(shown.rows) == drawnRows && shown.columns == drawnColumns;
            },
            std::chrono::seconds(5));
        EXPECT_EQ(rowsOf(shown.rows), drawnRows) << "rows of ink on the screen";
        EXPECT_EQ(shown.columns, drawnColumns) << "columns of ink on the screen (#), and as the font draws the text";
    };
    for (const app::ControlDefinition& control : app::kForm1Controls) {
        if (control.id == app::ControlId::txtADIF || control.kind == app::ControlKind::PushButton) {
            continue;
        }
        expectShownWhole(control.id, control.kind, shownText(program, control));
    }
    const std::wstring sampleTag(app::kSampleAdif, std::wstring_view(app::kSampleAdif).find(L'>') + 1);
    std::wstring letters;
    for (const wchar_t character : text(IDS_TEXTS_KEPT)) {
        if (!isBlank(character) && letters.size() < 3) {
            letters.push_back(character);
        }
    }
    program.setText(app::ControlId::txtCallsign, sampleTag + letters);
    expectShownWhole(app::ControlId::txtCallsign, app::ControlKind::TextBox, sampleTag + letters);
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
