#include "app/form1.h"

#include "app/composed_message.h"
#include "app/log_file.h"
#include "app/log_limit.h"
#include "app/log_refusal.h"
#include "app/version.h"
#include "messages/messages.h"
#include "crash/crash_report.h"
#include "win32/dropped_files.h"
#include "win32/message_box.h"
#include "win32/wait_cursor.h"

#include <commctrl.h>

#include <new>
#include <utility>
#include <system_error>

namespace app {
namespace {

constexpr wchar_t kWindowClass[] = L"ZelkUpload.Form1";
constexpr wchar_t kCaption[] = L"Form1";
// WM_COPYGLOBALDATA, which carries a drop between processes; no header names it.
constexpr UINT kCopyGlobalData = 0x0049;
// What an OLE drop brought is taken once the drop has returned: the drag's source waits for it,
// and opening a log may take seconds or ask the user something.
constexpr UINT kFinishDrop = WM_APP + 1;
// Form1's own subclass of its window, beside none of another's.
constexpr UINT_PTR kForm1SubclassId = 1;

ControlId boxControl(upload::Box box) noexcept
{
    switch (box) { // GCOVR_EXCL_BR_LINE: no value outside the enumeration comes
    case upload::Box::Adif:
        return ControlId::txtADIF;
    case upload::Box::Callsign:
        return ControlId::txtCallsign;
    case upload::Box::Password:
        break;
    }
    return ControlId::txtPassword;
}

// The user is told the system's reason: never that of error 0, which a failure that set none
// would otherwise be told as ("The operation completed successfully").
[[noreturn]] void throwError(DWORD error, const char* what)
{
    throw std::system_error(static_cast<int>(error != ERROR_SUCCESS ? error : DWORD{ERROR_INVALID_FUNCTION}),
                            std::system_category(), what);
}

[[noreturn]] void throwLastError(const char* what)
{
    throwError(GetLastError(), what);
}

void registerWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ZELK_APP_ICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throwLastError("RegisterClassEx");
    }
}

// The system's message font at the given dpi; empty if the system cannot say, and the controls
// then keep their own.
win32::UniqueFont messageFont(const win32::Dpi& dpi, UINT dotsPerInch) noexcept
{
    LOGFONTW font{};
    if (!dpi.messageFont(dotsPerInch, font)) {
        return {};
    }
    return win32::UniqueFont(CreateFontIndirectW(&font));
}

// The window's outer size for a client area of kForm1ClientTwips at the given dpi.
SIZE frameSize(const win32::Dpi& dpi, UINT dotsPerInch) noexcept
{
    const PixelRect client = twipsToPixels(kForm1ClientTwips, dotsPerInch);
    const RECT frame = dpi.frameFor({0, 0, client.width, client.height}, kForm1Style, kForm1ExStyle, dotsPerInch);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

} // namespace

Form1::Form1(HINSTANCE instance, const win32::DpiFunctions& dpiFunctions) : dpi_(dpiFunctions)
{
    registerWindowClass(instance, windowProcedure);
    // Sized for the system's dpi, which is the dpi of the monitor that the window opens on unless
    // the platform places it on another; it is sized again below if so.
    const UINT systemDpi = dpi_.system();
    const SIZE frame = frameSize(dpi_, systemDpi);
    // The window procedure takes ownership of the window at WM_NCCREATE.
    if (CreateWindowExW(kForm1ExStyle, kWindowClass, kCaption, kForm1Style, CW_USEDEFAULT,
                        CW_USEDEFAULT, frame.cx, frame.cy, nullptr, nullptr, instance, this) == nullptr) {
        // A window that its procedure refused is destroyed before the call returns, and its end
        // sets the last error again: the procedure's reason is the one kept.
        throwError(creationError_ != ERROR_SUCCESS ? creationError_ : GetLastError(), "CreateWindowEx");
    }
    // An elevated program still takes drops from a file manager that is not.
    for (const UINT message : {UINT{WM_DROPFILES}, UINT{WM_COPYDATA}, kCopyGlobalData}) {
        ChangeWindowMessageFilterEx(window_.get(), message, MSGFLT_ALLOW, nullptr);
    }
    const UINT dpi = dpi_.ofWindow(window_.get());
    font_ = messageFont(dpi_, dpi);
    createControls(dpi);
    if (dpi != systemDpi) {
        const SIZE resized = frameSize(dpi_, dpi);
        SetWindowPos(window_.get(), nullptr, 0, 0, resized.cx, resized.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

Form1::~Form1()
{
    // OLE holds the drop target until it is revoked, which takes the window: let go of it first,
    // where the window's end did not.
    dropTarget_.reset();
}

void Form1::show(int showCommand) const noexcept
{
    ShowWindow(window_.get(), showCommand);
    UpdateWindow(window_.get());
}

void Form1::takeDrops(win32::Elevation elevation) noexcept
{
    // UIPI keeps an unelevated file manager's OLE drag from an elevated window, and a window that
    // is an OLE target is offered nothing else: the file manager would not fall back to the
    // WM_DROPFILES that the message filter lets through.
    if (elevation == win32::Elevation::Elevated) {
        return;
    }
    if (!dropTarget_ && window_) {
        dropTarget_.emplace(window_.get(), static_cast<DroppedLogReceiver&>(*this));
    }
}

bool Form1::handleDialogMessage(MSG& message) const noexcept
{
    return IsDialogMessageW(window_.get(), &message) != FALSE;
}

std::wstring Form1::boxText(upload::Box box) const
{
    const HWND edit = control(boxControl(box));
    // A length of 0 is an empty box or a failure: the error alone tells them apart.
    SetLastError(ERROR_SUCCESS);
    const int length = GetWindowTextLengthW(edit);
    if (length == 0 && GetLastError() != ERROR_SUCCESS) {
        throwLastError("GetWindowTextLength");
    }
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    if (!text.empty()) {
        // The length may be more than the text, never less: a box that holds text and gives none
        // could not be read.
        const int copied = GetWindowTextW(edit, text.data(), length + 1);
        if (copied == 0) {
            throwLastError("GetWindowText");
        }
        text.resize(static_cast<std::size_t>(copied));
    }
    return text;
}

void Form1::showMessage(const wchar_t* text, upload::MessageKind kind)
{
    const UINT icon = kind == upload::MessageKind::Failure ? MB_ICONERROR : 0;
    win32::messageBox(window_.get(), text, kAppName, MB_OK | MB_APPLMODAL | icon);
}

LRESULT CALLBACK Form1::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Form1 takes its messages through a subclass of its window, which hands it to each with no
    // question to the system: only WM_NCCREATE and what comes before it arrive here. A window that
    // could not be subclassed would take no input: it is not made, and the start-up says so.
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (!SetWindowSubclass(window, subclassProcedure, kForm1SubclassId, reinterpret_cast<DWORD_PTR>(form))) {
            // The system gives no reason; memory is the one that it can have.
            form->creationError_ = ERROR_NOT_ENOUGH_MEMORY;
            return FALSE;
        }
        form->window_.reset(window);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK Form1::subclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR form)
{
    auto* const owner = reinterpret_cast<Form1*>(form);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, subclassProcedure, kForm1SubclassId);
        // The window is gone; its owner lets go of the handle without destroying it again.
        static_cast<void>(owner->window_.release());
        return DefSubclassProc(window, message, wParam, lParam);
    }
    return owner->handleMessage(message, wParam, lParam);
}

LRESULT Form1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        onCommand(wParam);
        return 0;
    case WM_ACTIVATE:
        onActivate(wParam);
        return 0;
    case WM_SETFOCUS:
        SetFocus(focusedControl_);
        return 0;
    case WM_DPICHANGED:
        onDpiChanged(wParam, lParam);
        return 0;
    case WM_DROPFILES:
        onDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case kFinishDrop:
        onFinishDrop();
        return 0;
    case WM_CLOSE:
        onClose();
        return 0;
    case WM_DESTROY:
        dropTarget_.reset();
        PostQuitMessage(0);
        return 0;
    default:
        return DefSubclassProc(window_.get(), message, wParam, lParam);
    }
}

void Form1::createControls(UINT dpi)
{
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_.get(), GWLP_HINSTANCE));
    for (const ControlId id : kForm1CreationOrder) {
        const ControlDefinition& definition = kForm1Controls[controlIndex(id)];
        const ControlClass kind = controlClass(definition.kind);
        const PixelRect bounds = twipsToPixels(definition.bounds, dpi);
        const HWND created = CreateWindowExW(
            kind.exStyle, kind.name, definition.initialText, WS_CHILD | WS_VISIBLE | kind.style, bounds.left,
            bounds.top, bounds.width, bounds.height, window_.get(),
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(definition.id)), instance, nullptr);
        if (created == nullptr) {
            throwLastError("CreateWindowEx");
        }
        controls_[controlIndex(id)] = created;
        if (font_) {
            SendMessageW(created, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        }
        if (definition.kind == ControlKind::TextBox || definition.kind == ControlKind::PasswordBox) {
            // No box limits its text; a single-line edit would stop at 30,000 characters.
            SendMessageW(created, EM_SETLIMITTEXT, 0, 0);
        }
    }
    // Common Controls 6 masks with a dot; the window shows asterisks.
    SendMessageW(control(ControlId::txtPassword), EM_SETPASSWORDCHAR, L'*', 0);
    // A box that is not extended would keep only the first line of a paste, unsaid: the window is
    // not made without them. The system gives no reason; memory is the one that it can have.
    if (!extendLogBox(control(ControlId::txtADIF), *this) || !extendTextBox(control(ControlId::txtCallsign), *this) ||
        !extendTextBox(control(ControlId::txtPassword), *this)) {
        throw std::system_error(ERROR_NOT_ENOUGH_MEMORY, std::system_category(), "SetWindowSubclass");
    }
    focusedControl_ = control(ControlId::txtADIF);
}

void Form1::applyDpi(UINT dpi)
{
    win32::UniqueFont font = messageFont(dpi_, dpi);
    for (std::size_t index = 0; index < kForm1Controls.size(); ++index) {
        const PixelRect bounds = twipsToPixels(kForm1Controls[index].bounds, dpi);
        SetWindowPos(controls_[index], nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (font) {
            SendMessageW(controls_[index], WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
        }
    }
    // The controls have let go of the old font only now.
    if (font) {
        font_ = std::move(font);
    }
}

void Form1::onCommand(WPARAM wParam)
{
    // IDOK and IDCANCEL, which the dialog manager sends for Enter and Esc, are ignored here.
    if (LOWORD(wParam) != static_cast<int>(ControlId::Command1) || HIWORD(wParam) != BN_CLICKED) {
        return;
    }
    // The message loop stops at the next message once a crash is being reported; a click sent from
    // another thread comes without it.
    crash::stopIfCrashed();
    // A library that pumps messages while it works would otherwise let a second press call it
    // again before the first call has returned.
    if (sending_) {
        return;
    }
    sending_ = true;
    // The window takes no input until the press is over, as a window whose thread the call holds
    // takes none; a library that pumps messages would otherwise hand input on to it.
    const HWND focus = GetFocus();
    EnableWindow(window_.get(), FALSE);
    upload::sendToZelk(*this, zelkLibrary_);
    // A crash reported during the press: not even a close asked for during it is carried out.
    crash::stopIfCrashed();
    EnableWindow(window_.get(), TRUE);
    SetFocus(focus != nullptr && IsChild(window_.get(), focus) ? focus : focusedControl_);
    sending_ = false;
    if (closeRequested_) {
        closeWindow();
    }
}

void Form1::onClose()
{
    // As a press: a close sent from another thread while a crash is being reported.
    crash::stopIfCrashed();
    // Closed in the middle of a press, the window would be destroyed under the send command;
    // it closes once the press is over instead.
    if (sending_) {
        closeRequested_ = true;
        return;
    }
    closeWindow();
}

void Form1::closeWindow() noexcept
{
    // A window that the system cannot destroy still closes: the program ends, and the system
    // takes the window with it.
    if (!DestroyWindow(window_.get())) {
        PostQuitMessage(0);
    }
}

void Form1::onActivate(WPARAM wParam)
{
    if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_.get(), focus)) {
            focusedControl_ = focus;
        }
    }
}

void Form1::onDpiChanged(WPARAM wParam, LPARAM lParam)
{
    applyDpi(LOWORD(wParam));
    const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(window_.get(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form1::onDropFiles(HDROP drop) noexcept
{
    const win32::UniqueDrop finished(drop);
    finish(control(ControlId::txtADIF), filesOf(drop));
}

void Form1::finishPaste(HWND box, const BoxOutcome& outcome) noexcept
{
    finish(box, outcome);
}

void Form1::finishDrop(BoxOutcome outcome) noexcept
{
    droppedOutcome_ = std::move(outcome);
    // The source was told that the drop was taken: where it cannot be finished later, it is
    // finished now, and the source waits for it.
    if (!PostMessageW(window_.get(), kFinishDrop, 0, 0)) {
        onFinishDrop();
    }
}

void Form1::onFinishDrop() noexcept
{
    finish(control(ControlId::txtADIF), std::exchange(droppedOutcome_, NothingTaken{}));
}

void Form1::finish(HWND box, const BoxOutcome& outcome) noexcept
{
    if (const auto* files = std::get_if<FilesToOpen>(&outcome)) {
        showFailure([&] { return openLogFile(control(ControlId::txtADIF), files->paths); },
                    [] { return messages::textWithoutHeap(IDS_NO_MEMORY_FOR_LOG); });
    } else if (const auto* text = std::get_if<TextToTake>(&outcome)) {
        finish(box, takeIntoLog(text->text));
    } else if (const auto* refusal = std::get_if<Refusal>(&outcome)) {
        const RefusedBox refused = box == control(ControlId::txtADIF) ? RefusedBox::Log : RefusedBox::Other;
        showFailure([&] { return refusalText(refused, *refusal); },
                    [&] { return refusalTextWithoutHeap(refused, *refusal); });
    }
}

BoxOutcome Form1::takeIntoLog(const std::wstring& text) const noexcept
{
    // The edit's taking a text of some megabytes holds the window's thread for seconds.
    const win32::WaitCursor waitCursor;
    return outcomeOf(replaceLogText(control(ControlId::txtADIF), text));
}

template <typename Compose, typename WithoutHeap>
void Form1::showFailure(const Compose& compose, const WithoutHeap& withoutHeap) noexcept
{
    showComposed([this](const wchar_t* text) { showMessage(text, upload::MessageKind::Failure); }, compose, withoutHeap);
}

HWND Form1::control(ControlId id) const noexcept
{
    return controls_[controlIndex(id)];
}

} // namespace app
