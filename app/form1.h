#pragma once

#include "app/form1_controls.h"
#include "app/log_drop_target.h"
#include "app/log_box.h"
#include "app/log_refusal.h"
#include "upload/send_command.h"
#include "upload/zelk_library.h"
#include "win32/dpi.h"
#include "win32/elevation.h"
#include "win32/unique_handle.h"

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace app {

// The program's one window: three boxes, their labels, and the button that sends them.
class Form1 final : public upload::UploadForm, private PasteReceiver, private DroppedLogReceiver {
public:
    // Creates the window and its controls, hidden, laid out with the dpi functions given;
    // throws std::system_error if it cannot.
    Form1(HINSTANCE instance, const win32::DpiFunctions& dpiFunctions);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;
    ~Form1();

    void show(int showCommand) const noexcept;
    // Makes Form1 an OLE drop target, except in an elevated process. Called once the window has
    // first gone idle: it loads OLE, which start-up need not wait for, and no drag reaches a
    // window before it shows.
    void takeDrops(win32::Elevation elevation) noexcept;
    // Lets the dialog manager handle Tab, Enter and Esc; true if it took the message.
    bool handleDialogMessage(MSG& message) const noexcept;

    // Throws std::system_error, with the system's reason, where the box cannot be read.
    [[nodiscard]] std::wstring boxText(upload::Box box) const override;
    void showMessage(const wchar_t* text, upload::MessageKind kind) override;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Every message after WM_NCCREATE, with the Form1 that owns the window.
    static LRESULT CALLBACK subclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                              DWORD_PTR form);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls(UINT dpi);
    // Lays the controls out and sets their font for a new dpi.
    void applyDpi(UINT dpi);
    void onCommand(WPARAM wParam);
    void onClose();
    // Destroys the window, or where the system cannot, ends the program all the same.
    void closeWindow() noexcept;
    void onActivate(WPARAM wParam);
    void onDpiChanged(WPARAM wParam, LPARAM lParam);
    void onDropFiles(HDROP drop) noexcept;
    void finishPaste(HWND box, const BoxOutcome& outcome) noexcept override;
    // Kept, and finished once the drop has returned.
    void finishDrop(BoxOutcome outcome) noexcept override;
    void onFinishDrop() noexcept;
    // Every paste and drop ends here: files open as the log, a text goes into the log box, and a
    // refusal is told, naming the box; nothing is left as it was unsaid.
    void finish(HWND box, const BoxOutcome& outcome) noexcept;
    // A dropped text in the log box, undoably.
    [[nodiscard]] BoxOutcome takeIntoLog(const std::wstring& text) const noexcept;
    // Shows what failed, as compose says it, or without the heap where there is no memory for it.
    template <typename Compose, typename WithoutHeap>
    void showFailure(const Compose& compose, const WithoutHeap& withoutHeap) noexcept;

    [[nodiscard]] HWND control(ControlId id) const noexcept;

    win32::Dpi dpi_;
    std::array<HWND, kForm1Controls.size()> controls_{};
    win32::UniqueFont font_;
    // Where the keyboard focus goes back to when the window is activated again.
    HWND focusedControl_ = nullptr;
    bool sending_ = false;
    // A close asked for during a press, carried out once it is over.
    bool closeRequested_ = false;
    // Why the window procedure refused the window at its creation, which the creation's caller
    // cannot read from the system any more.
    DWORD creationError_ = ERROR_SUCCESS;
    upload::ZelkLibrary zelkLibrary_;
    // What the last OLE drop brought, until it is finished.
    BoxOutcome droppedOutcome_;
    // Revoked when the window is destroyed, and in any case before the window's owner lets go.
    std::optional<DropTargetRegistration> dropTarget_;
    // Last, so that it is destroyed first, also when the constructor fails: the handlers that the
    // window's destruction runs touch the members above, and the controls use the font until then.
    win32::UniqueWindow window_;
};

} // namespace app
