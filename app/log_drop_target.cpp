#include "app/log_drop_target.h"

#include "win32/dropped_files.h"
#include "win32/exported_function.h"
#include "win32/global_memory.h"

#include <ole2.h>

#include <exception>
#include <new>

namespace app {
namespace {

FORMATETC formatOf(CLIPFORMAT format) noexcept
{
    return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

bool offers(IDataObject* data, CLIPFORMAT format) noexcept
{
    FORMATETC wanted = formatOf(format);
    return data->QueryGetData(&wanted) == S_OK;
}

// The medium of a GetData, given back with ole32's ReleaseStgMedium.
class Medium {
public:
    Medium(IDataObject* data, CLIPFORMAT format) noexcept
    {
        FORMATETC wanted = formatOf(format);
        got_ = SUCCEEDED(data->GetData(&wanted, &medium_)) && medium_.tymed == TYMED_HGLOBAL;
    }
    Medium(const Medium&) = delete;
    Medium& operator=(const Medium&) = delete;
    ~Medium()
    {
        static const auto releaseStgMedium =
            win32::systemFunction<decltype(&ReleaseStgMedium)>(L"ole32.dll", "ReleaseStgMedium");
        if (got_ && releaseStgMedium != nullptr) {
            releaseStgMedium(&medium_);
        }
    }
    [[nodiscard]] HGLOBAL memory() const noexcept { return got_ ? medium_.hGlobal : nullptr; }

private:
    STGMEDIUM medium_{};
    bool got_ = false;
};

} // namespace

HRESULT LogDropTarget::QueryInterface(REFIID id, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG LogDropTarget::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG LogDropTarget::Release()
{
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) {
        delete this;
    }
    return static_cast<ULONG>(left);
}

LogDropTarget::Offer LogDropTarget::offerOf(IDataObject* data) const noexcept
{
    if (data == nullptr) {
        return Offer::Nothing;
    }
    if (offers(data, CF_HDROP)) {
        return Offer::Files;
    }
    if (offers(data, CF_UNICODETEXT)) {
        return Offer::Text;
    }
    return offers(data, CF_TEXT) ? Offer::AnsiText : Offer::Nothing;
}

DWORD LogDropTarget::effectFor(Offer offer, DWORD allowed) const noexcept
{
    // A copy is all that the window makes of a drop, and only a source that allows one gets it.
    // Disabled while a message box is open or a press is underway.
    return offer != Offer::Nothing && (allowed & DROPEFFECT_COPY) != 0 && IsWindowEnabled(window_) ? DROPEFFECT_COPY
                                                                                                  : DROPEFFECT_NONE;
}

HRESULT LogDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    offer_ = offerOf(data);
    *effect = effectFor(offer_, *effect);
    return S_OK;
}

HRESULT LogDropTarget::DragOver(DWORD, POINTL, DWORD* effect)
{
    *effect = effectFor(offer_, *effect);
    return S_OK;
}

HRESULT LogDropTarget::DragLeave()
{
    offer_ = Offer::Nothing;
    return S_OK;
}

HRESULT LogDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    const Offer offer = offerOf(data);
    offer_ = Offer::Nothing;
    *effect = effectFor(offer, *effect);
    if (*effect != DROPEFFECT_NONE) {
        take(data, offer);
    }
    return S_OK;
}

void LogDropTarget::take(IDataObject* data, Offer offer) noexcept
{
    try {
        if (offer == Offer::Files) {
            const Medium files(data, CF_HDROP);
            std::vector<std::wstring> paths;
            if (files.memory() != nullptr) {
                paths = win32::droppedFilePaths(static_cast<HDROP>(files.memory()));
            }
            receiver_.openDroppedFiles(paths);
        } else {
            const bool wide = offer == Offer::Text;
            const Medium text(data, wide ? CF_UNICODETEXT : CF_TEXT);
            receiver_.openDroppedText(win32::globalText(text.memory(), wide));
        }
    } catch (const std::exception&) {
        // The shell's functions or the memory for the paths could not be had: nothing is taken.
    }
}

DropTargetRegistration::DropTargetRegistration(HWND window, DroppedLogReceiver& receiver) noexcept : window_(window)
{
    const auto oleInitialize = win32::systemFunction<decltype(&OleInitialize)>(L"ole32.dll", "OleInitialize");
    const auto registerDragDrop = win32::systemFunction<decltype(&RegisterDragDrop)>(L"ole32.dll", "RegisterDragDrop");
    if (oleInitialize == nullptr || registerDragDrop == nullptr || FAILED(oleInitialize(nullptr))) {
        return;
    }
    auto* target = new (std::nothrow) LogDropTarget(window, receiver);
    if (target == nullptr) {
        return;
    }
    if (SUCCEEDED(registerDragDrop(window, target))) {
        target_ = target;
    } else {
        target->Release();
    }
}

DropTargetRegistration::~DropTargetRegistration()
{
    if (target_ == nullptr) {
        return;
    }
    const auto revokeDragDrop = win32::systemFunction<decltype(&RevokeDragDrop)>(L"ole32.dll", "RevokeDragDrop");
    if (revokeDragDrop != nullptr) {
        revokeDragDrop(window_);
    }
    target_->Release();
}

} // namespace app
