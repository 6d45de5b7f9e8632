// A text that the system's ANSI code page cannot hold exactly still reaches the library as the
// platform's conversion renders it; the reply box then says which text changed, and how.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

namespace zelk_test {
namespace {

using app::ControlId;

const std::string kReply("Login refused\0", 14);

bool codePageIsUtf8()
{
    return GetACP() == CP_UTF8;
}

// Where each note names the system's code page, what the name must be: the number once, and the
// system's own name for it as the system gives it, whatever its wording. Replaced by
// "<code page>", the rest of the text can be compared whole.
std::wstring withCodePageChecked(std::wstring shown)
{
    CPINFOEXW info{};
    EXPECT_TRUE(GetCPInfoExW(CP_ACP, 0, &info));
    const std::wstring systemName = info.CodePageName;
    const std::wstring number = std::to_wstring(GetACP());
    const std::wstring before = L"The system's code page, ";
    for (std::size_t at = shown.find(before); at != std::wstring::npos; at = shown.find(before, at)) {
        at += before.size();
        const std::size_t end = shown.find(L", has no exact form", at);
        if (end == std::wstring::npos) {
            ADD_FAILURE() << "a note without its end: " << utf8FromWide(shown);
            break;
        }
        const std::wstring label = shown.substr(at, end - at);
        const std::size_t first = label.find(number);
        EXPECT_NE(first, std::wstring::npos) << "the number: " << utf8FromWide(label);
        EXPECT_EQ(label.find(number, first + number.size()), std::wstring::npos) << "the number once: " << utf8FromWide(label);
        EXPECT_NE(label.find(systemName), std::wstring::npos) << "the system's name: " << utf8FromWide(label);
        shown.replace(at, end - at, L"<code page>");
    }
    return shown;
}

// What the library got of a character, shown as the user's texts are.
std::wstring sentAs(const std::wstring& character)
{
    return wideFromAnsi(ansiFromWide(character));
}

class CodePageNoteTest : public ::testing::Test {
protected:
    const UploadProgram program;

    void SetUp() override { program.setLibraryReply(kReply); }

    // Sends the texts; checks that the library got the platform's rendering of each and that the
    // boxes keep them; returns what the reply box said.
    std::wstring send(const std::wstring& adif, const std::wstring& callsign, const std::wstring& password) const
    {
        program.setText(ControlId::txtADIF, adif);
        program.setText(ControlId::txtCallsign, callsign);
        program.setText(ControlId::txtPassword, password);
        const MessageBoxView box = program.pressAndReadReply();
        const auto calls = program.libraryCalls();
        EXPECT_EQ(calls.size(), 1U);
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].fields[kAdif], ansiFromWide(adif));
            EXPECT_EQ(calls[0].fields[kCallsign], ansiFromWide(callsign));
            EXPECT_EQ(calls[0].fields[kPassword], ansiFromWide(password));
            if (codePageIsUtf8()) {
                EXPECT_EQ(calls[0].fields[kAdif], utf8FromWide(adif));
                EXPECT_EQ(calls[0].fields[kPassword], utf8FromWide(password));
            }
        }
        EXPECT_EQ(program.text(ControlId::txtADIF), adif);
        EXPECT_EQ(program.text(ControlId::txtCallsign), callsign);
        EXPECT_EQ(program.text(ControlId::txtPassword), password);
        return box.text;
    }
};

// "Ł" and a satellite dish (a surrogate pair), which no ANSI code page but UTF-8 holds.
const std::wstring kPasswordWithoutExactForm = L"p\u0141ss\U0001F4E1";

TEST_F(CodePageNoteTest, APasswordTheCodePageCannotHoldIsNamedButNoneOfItsCharactersShown)
{
    const std::wstring shown = send(L"<CALL:4>Q1AB <EOR>", L"Q9ZX", kPasswordWithoutExactForm);
    if (codePageIsUtf8()) {
        EXPECT_EQ(shown, L"Login refused") << "UTF-8 holds every character";
        return;
    }
    EXPECT_EQ(withCodePageChecked(shown), std::wstring(L"Login refused\n\nThe system's code page, <code page>") +
                         L", has no exact form for some characters of the password, so the library got them "
                         L"changed. Characters changed: 2. If the login was refused, this may be why.");
}

TEST_F(CodePageNoteTest, ALogTheCodePageCannotHoldShowsWhatBecameOfTheCharacters)
{
    const std::wstring shown = send(L"<NAME:6>Micha\u0142 <QTH:4>\u0141\u00f3d\u017a <EOR>", L"Q9ZX", L"xxxxx");
    if (codePageIsUtf8()) {
        EXPECT_EQ(shown, L"Login refused");
        return;
    }
    // ó is in 1252 but in neither 1251 nor 932; the first three that changed are shown.
    std::wstring changed = L"\u0142 (U+0142) sent as " + sentAs(L"\u0142") + L"; \u0141 (U+0141) sent as " +
                           sentAs(L"\u0141");
    std::size_t count = 3;
    if (GetACP() == 1252) {
        changed += L"; \u017a (U+017A) sent as " + sentAs(L"\u017a");
    } else {
        changed += L"; \u00f3 (U+00F3) sent as " + sentAs(L"\u00f3");
        count = 4;
    }
    EXPECT_EQ(withCodePageChecked(shown), std::wstring(L"Login refused\n\nThe system's code page, <code page>") +
                         L", has no exact form for some characters of the log, so the library got them changed. "
                         L"Characters changed: " +
                         std::to_wstring(count) + L", among them " + changed + L".");
}

// A radio (U+1F4FB), beyond the 16-bit characters: two UTF-16 units, one character, named by its
// code point. No ANSI code page but UTF-8 holds it.
TEST_F(CodePageNoteTest, ACharacterBeyondSixteenBitsIsNamedByItsCodePoint)
{
    const std::wstring radio = L"\U0001F4FB";
    const std::wstring shown = send(L"<COMMENT:1>" + radio + L" <EOR>", L"Q9ZX", L"xxxxx");
    if (codePageIsUtf8()) {
        EXPECT_EQ(shown, L"Login refused");
        return;
    }
    EXPECT_EQ(withCodePageChecked(shown), std::wstring(L"Login refused\n\nThe system's code page, <code page>") +
                         L", has no exact form for some characters of the log, so the library got them changed. "
                         L"Characters changed: 1, among them " + radio + L" (U+1F4FB) sent as " + sentAs(radio) +
                         L".");
}

TEST_F(CodePageNoteTest, EachChangedTextHasItsNoteInTheOrderOfTheBoxes)
{
    const std::wstring shown = send(L"<NAME:6>Micha\u0142 <EOR>", L"Q9\u0141X", kPasswordWithoutExactForm);
    if (codePageIsUtf8()) {
        EXPECT_EQ(shown, L"Login refused");
        return;
    }
    const std::size_t log = shown.find(L"characters of the log");
    const std::size_t callsign = shown.find(L"characters of the call sign, so the library got them changed. "
                                            L"Characters changed: 1, among them \u0141");
    const std::size_t password = shown.find(L"characters of the password");
    EXPECT_NE(log, std::wstring::npos) << testing::PrintToString(shown);
    EXPECT_LT(log, callsign);
    EXPECT_NE(callsign, std::wstring::npos);
    EXPECT_LT(callsign, password);
    EXPECT_NE(password, std::wstring::npos);
}

// Texts beyond ASCII that each code page holds whole.
struct WholeText {
    UINT codePage;
    std::wstring text;
};

const WholeText kWholeTexts[] = {
    {1252, L"<NAME:4>Jos\u00e9 <QTH:6>K\u00f8benhavn <EOR>"},
    {1251, L"<NAME:3>\u0416\u0443\u043a <EOR>"},
    {932, L"<QTH:2>\u6771\u4eac <NAME:1>\uff76 <EOR>"},
    {CP_UTF8, L"<NAME:6>Micha\u0142 <QTH:2>\u6771\u4eac \U0001F4E1 <EOR>"},
};

TEST_F(CodePageNoteTest, TextThatConvertsWholeGetsTheReplyAlone)
{
    for (const WholeText& whole : kWholeTexts) {
        if (whole.codePage == GetACP()) {
            EXPECT_EQ(send(whole.text, whole.text, whole.text), L"Login refused");
            return;
        }
    }
    GTEST_SKIP() << "no texts for code page " << GetACP();
}

} // namespace
} // namespace zelk_test
