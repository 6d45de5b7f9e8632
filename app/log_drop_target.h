#pragma once

#include "app/box_outcome.h"

#include <windows.h>

#include <ole2.h>
#include <oleidl.h>

#include <cstddef>
#include <string>
#include <vector>

namespace app {

// Where what is dragged onto Form1 and dropped goes: its files, its text, or why nothing was taken
// of it, for the log box, once the drop has returned.
class DroppedLogReceiver {
public:
    virtual void finishDrop(BoxOutcome outcome) noexcept = 0;

protected:
    DroppedLogReceiver() = default;
    DroppedLogReceiver(const DroppedLogReceiver&) = default;
    DroppedLogReceiver& operator=(const DroppedLogReceiver&) = default;
    DroppedLogReceiver(DroppedLogReceiver&&) = default;
    DroppedLogReceiver& operator=(DroppedLogReceiver&&) = default;
    ~DroppedLogReceiver() = default;
};

// Form1's OLE drop target, the way file managers, browsers and editors drag: it takes files
// (CF_HDROP) or a text (CF_UNICODETEXT, else CF_TEXT in the system's ANSI code page), files
// where the data holds both, as a copy where the source allows one, and nothing while the window
// is disabled by a message box or a press. A text that is empty, or would make a log longer than
// mostCharacters, or data that the source does not hand over, is refused: the source hears that
// nothing was taken. It keeps no reference to the data past Drop.
class LogDropTarget final : public IDropTarget {
public:
    // The window and the receiver must outlive the target's registration; releaseStgMedium is
    // ole32's, which gives back what a drop's data hands over.
    LogDropTarget(HWND window, DroppedLogReceiver& receiver, std::size_t mostCharacters,
                  decltype(&ReleaseStgMedium) releaseStgMedium) noexcept
        : window_(window), receiver_(receiver), mostCharacters_(mostCharacters), releaseStgMedium_(releaseStgMedium)
    {
    }
    LogDropTarget(const LogDropTarget&) = delete;
    LogDropTarget& operator=(const LogDropTarget&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

private:
    enum class Offer { Nothing, Files, Text, AnsiText };

    ~LogDropTarget() = default;
    [[nodiscard]] Offer offerOf(IDataObject* data) const noexcept;
    // What the drop would do, of the effects that the drag's source allows.
    [[nodiscard]] DWORD effectFor(Offer offer, DWORD allowed) const noexcept;
    // False where nothing was taken.
    bool take(IDataObject* data, Offer offer) noexcept;
    bool takeText(HGLOBAL memory, bool wide);

    HWND window_;
    DroppedLogReceiver& receiver_;
    std::size_t mostCharacters_;
    decltype(&ReleaseStgMedium) releaseStgMedium_;
    Offer offer_ = Offer::Nothing;
    LONG references_ = 1;
};

// Form1 as an OLE drop target for as long as it lives: OLE on the window's thread, which puts
// the thread in the single-threaded apartment that the upload library wants too, and the target
// registered. ole32 is loaded only now, after start-up. Where the system cannot, the window
// takes drops through WM_DROPFILES alone.
class DropTargetRegistration {
public:
    DropTargetRegistration(HWND window, DroppedLogReceiver& receiver) noexcept;
    DropTargetRegistration(const DropTargetRegistration&) = delete;
    DropTargetRegistration& operator=(const DropTargetRegistration&) = delete;
    // Revokes the target; call it before the window is destroyed.
    ~DropTargetRegistration();

    [[nodiscard]] bool registered() const noexcept { return target_ != nullptr; }

private:
    HWND window_;
    LogDropTarget* target_ = nullptr;
    // Taken with the others: a target that could not be revoked would stay OLE's for good.
    decltype(&RevokeDragDrop) revokeDragDrop_ = nullptr;
};

} // namespace app
