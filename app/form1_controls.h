#pragma once

#include "app/twips.h"

#include <array>
#include <cstddef>
#include <optional>

namespace app {

// Ids 1 and 2 are IDOK and IDCANCEL, which the dialog manager sends for Enter and Esc; no
// control may carry them.
inline constexpr int kFirstControlId = 101;

// Numbered in tab order from kFirstControlId, so that an id leads straight to its control.
enum class ControlId : int {
    txtADIF = kFirstControlId,
    Command1,
    txtCallsign,
    txtPassword,
    Label1,
    Label3,
    Label2,
};

enum class ControlKind { TextBox, PasswordBox, PushButton, Label };

// The platform's window class and styles for a kind of control.
struct ControlClass {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};

constexpr ControlClass controlClass(ControlKind kind) noexcept
{
    constexpr DWORD kTextBox = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
    switch (kind) { // GCOVR_EXCL_BR_LINE: no value outside the enumeration comes
    case ControlKind::TextBox:
        return {L"EDIT", kTextBox, WS_EX_CLIENTEDGE};
    case ControlKind::PasswordBox:
        return {L"EDIT", kTextBox | ES_PASSWORD, WS_EX_CLIENTEDGE};
    case ControlKind::PushButton:
        return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
    case ControlKind::Label:
        break;
    }
    return {L"STATIC", SS_LEFT, 0};
}

struct ControlDefinition {
    ControlId id{};
    ControlKind kind{};
    const wchar_t* initialText = nullptr;
    TwipsRect bounds{};
    // The label whose text a screen reader says as the control's name, if one names it.
    std::optional<ControlId> namedBy = std::nullopt;
};

inline constexpr wchar_t kSampleAdif[] =
    L"<ADIF_VER:4>1.00 <EOH> <BAND:3:C>30M - <CALL:5:C>Q7ARB <MODE:3:C>SSB "
    L"<QSO_DATE:8:D>20010503 <RST_RCVD:2:C>52 <RST_SENT:2:C>59 - <TIME_ON:6:C>122500 <EOR>";

inline constexpr TwipsRect kForm1ClientTwips{0, 0, 10500, 2880};
inline constexpr DWORD kForm1Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Files dropped from a file manager anywhere on Form1 open in the log box.
inline constexpr DWORD kForm1ExStyle = WS_EX_ACCEPTFILES;

// Form1's controls in tab order.
inline constexpr std::array kForm1Controls{
    ControlDefinition{ControlId::txtADIF, ControlKind::TextBox, kSampleAdif, {720, 360, 6975, 1215}, ControlId::Label2},
    ControlDefinition{ControlId::Command1, ControlKind::PushButton, L"Send to Zelk", {720, 1800, 2055, 495}},
    ControlDefinition{ControlId::txtCallsign, ControlKind::TextBox, L"Q9ZX", {5040, 1800, 1935, 375}, ControlId::Label1},
    ControlDefinition{ControlId::txtPassword, ControlKind::PasswordBox, L"xxxxx", {5040, 2280, 1935, 375},
                ControlId::Label3},
    ControlDefinition{ControlId::Label1, ControlKind::Label, L"Zelk Call", {4080, 1800, 855, 255}},
    ControlDefinition{ControlId::Label3, ControlKind::Label, L"Zelk Password", {3720, 2280, 1215, 375}},
    ControlDefinition{ControlId::Label2, ControlKind::Label, L"ADIF", {120, 360, 615, 375}},
};

// The control's place in kForm1Controls.
constexpr std::size_t controlIndex(ControlId id) noexcept
{
    return static_cast<std::size_t>(static_cast<int>(id) - kFirstControlId);
}

static_assert(
    [] {
        for (std::size_t index = 0; index < kForm1Controls.size(); ++index) {
            if (controlIndex(kForm1Controls[index].id) != index) {
                return false;
            }
        }
        return true;
    }(),
    "kForm1Controls must list the controls in the order of their ids");

// The order in which the controls are created, which is their z-order: each control straight
// after the label that names it, for a screen reader names a control after the static label just
// before it. Labels take no focus, so the tab order of the rest stays that of kForm1Controls.
inline constexpr std::array kForm1CreationOrder = [] {
    std::array<ControlId, kForm1Controls.size()> order{};
    std::size_t next = 0;
    for (const ControlDefinition& definition : kForm1Controls) {
        if (definition.kind == ControlKind::Label) {
            continue;
        }
        if (definition.namedBy) {
            order[next++] = *definition.namedBy;
        }
        order[next++] = definition.id;
    }
    return order;
}();

static_assert(
    [] {
        for (const ControlDefinition& definition : kForm1Controls) {
            std::size_t times = 0;
            for (const ControlId id : kForm1CreationOrder) {
                times += id == definition.id ? 1 : 0;
            }
            if (times != 1) {
                return false;
            }
        }
        return true;
    }(),
    "every label must name exactly one control, so that every control is created once");

} // namespace app
