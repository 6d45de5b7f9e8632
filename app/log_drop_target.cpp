/*
 * Takes files or text dragged onto a window through OLE and hands the receiver one outcome,
 * contents or refusal, for each drop that it accepts. DragEnter asks the data what it holds and
 * keeps the answer for DragOver, which gets no data, while Drop asks again and then fetches
 * through take. The fetched medium is owned by a scope object, so every way out of take,
 * exceptions included, gives it back. The registration object creates the target, holds a
 * reference of its own beside OLE's, and revokes before it releases.
 */
#include "app/log_drop_target.h"

#include "app/log_limit.h"
#include "win32/dropped_files.h"
#include "win32/exported_function.h"
#include "win32/global_memory.h"

#include <ole2.h>

#include <new>
#include <optional>
#include <system_error>
#include <utility>

namespace app {
namespace {

FORMATETC formatOf(CLIPFORMAT format) noexcept
{
    return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

bool offers(IDataObject* data, CLIPFORMAT format) noexcept
{
    FORMATETC wanted = formatOf(format);
    // Only S_OK counts as a yes: another success code does not promise the format.
    return data->QueryGetData(&wanted) == S_OK;
}

// The medium of a GetData, given back with ole32's ReleaseStgMedium.
class Medium {
public:
    Medium(IDataObject* data, CLIPFORMAT format, decltype(&ReleaseStgMedium) release) noexcept : release_(release)
    {
        FORMATETC wanted = formatOf(format);
        result_ = data->GetData(&wanted, &medium_);
        got_ = SUCCEEDED(result_);
        // A source may answer with another kind of medium than the one asked for. got_ stays true,
        // so the destructor still gives that medium back, while memory() is null and result()
        // tells why.
        if (got_ && medium_.tymed != TYMED_HGLOBAL) {
            result_ = DV_E_TYMED;
        }
    }
    Medium(const Medium&) = delete;
    Medium& operator=(const Medium&) = delete;
    ~Medium()
    {
        if (got_) {
            release_(&medium_);
        }
    }
    [[nodiscard]] HGLOBAL memory() const noexcept { return got_ && SUCCEEDED(result_) ? medium_.hGlobal : nullptr; }
    // Why there is no memory: the source's answer.
    [[nodiscard]] HRESULT result() const noexcept { return result_; }

private:
    decltype(&ReleaseStgMedium) release_;
    STGMEDIUM medium_{};
    HRESULT result_ = E_UNEXPECTED;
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
    // The count is kept in a local, since the member is gone once the object has deleted itself.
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
    // The order decides where the data holds several formats: files come before text, and Unicode
    // before ANSI, so a text offered both ways is not read through the code page.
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
    // Remembered until the drag leaves or drops. On entry *effect holds what the source allows,
    // and on return what a drop would do: a source that allows only a move gets DROPEFFECT_NONE.
    offer_ = offerOf(data);
    *effect = effectFor(offer_, *effect);
    return S_OK;
}

// Worked out anew at each call, so a window that is disabled in the middle of a drag refuses from
// then on.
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
    // No DragLeave follows a Drop, so the remembered offer is cleared here.
    offer_ = Offer::Nothing;
    *effect = effectFor(offer, *effect);
    if (*effect != DROPEFFECT_NONE && !take(data, offer)) {
        *effect = DROPEFFECT_NONE;
    }
    return S_OK;
}

bool LogDropTarget::take(IDataObject* data, Offer offer) noexcept
{
    const bool files = offer == Offer::Files;
    // Nothing may be thrown out of here: the function is noexcept and its caller answers OLE. The
    // handlers turn both kinds of exception into a refusal, those from takeText too.
    try {
        // Declared before the memory is used, so it outlives the lock that takeText puts on that
        // memory.
        const Medium medium(data, files ? CF_HDROP : offer == Offer::Text ? CF_UNICODETEXT : CF_TEXT,
                            releaseStgMedium_);
        if (medium.memory() == nullptr) {
            receiver_.finishDrop(Refusal{Refusal::Reason::DropNotRead, 0, static_cast<DWORD>(medium.result()), files});
            return false;
        }
        if (!files) {
            return takeText(medium.memory(), offer == Offer::Text);
        }
        receiver_.finishDrop(FilesToOpen{win32::droppedFilePaths(static_cast<HDROP>(medium.memory()))});
        return true;
    } catch (const std::system_error& error) {
        // The shell's functions could not be had.
        receiver_.finishDrop(Refusal{Refusal::Reason::DropNotRead, 0, static_cast<DWORD>(error.code().value()), files});
    } catch (const std::bad_alloc&) {
        receiver_.finishDrop(Refusal{Refusal::Reason::NoMemoryForDrop});
    }
    return false;
}

bool LogDropTarget::takeText(HGLOBAL memory, bool wide)
{
    // Measured before it is copied, and copied under the same lock: a text of hundreds of
    // megabytes is refused without taking that much memory, and what is copied is what was measured.
    const win32::GlobalLockScope locked(memory);
    // No value means that the length could not be had, which is not the same as a length of 0, an
    // empty text. The error is read at once, before another call can replace it.
    const std::optional<std::size_t> measured = win32::globalTextLength(locked, wide);
    if (!measured) {
        receiver_.finishDrop(Refusal{Refusal::Reason::DropNotRead, 0, GetLastError()});
        return false;
    }
    const std::size_t length = *measured;
    if (length == 0) {
        receiver_.finishDrop(Refusal{Refusal::Reason::EmptyText});
        return false;
    }
    // A text of exactly the limit is taken. With a limit of 30,000,000, one of 30,000,001
    // characters is refused, and its length goes along for the message.
    if (length > mostCharacters_) {
        receiver_.finishDrop(Refusal{Refusal::Reason::TooLong, length});
        return false;
    }
    std::optional<std::wstring> text = win32::globalText(locked, wide);
    if (!text) {
        receiver_.finishDrop(Refusal{Refusal::Reason::DropNotRead, 0, GetLastError()});
        return false;
    }
    // Moved, because a second copy of a text near the limit would take up to 200 MB in a 64-bit
    // build.
    receiver_.finishDrop(TextToTake{std::move(*text)});
    return true;
}

DropTargetRegistration::DropTargetRegistration(HWND window, DroppedLogReceiver& receiver) noexcept : window_(window)
{
    const auto oleInitialize = win32::systemFunction<decltype(&OleInitialize)>(L"ole32.dll", "OleInitialize");
    const auto registerDragDrop = win32::systemFunction<decltype(&RegisterDragDrop)>(L"ole32.dll", "RegisterDragDrop");
    revokeDragDrop_ = win32::systemFunction<decltype(&RevokeDragDrop)>(L"ole32.dll", "RevokeDragDrop");
    const auto releaseStgMedium =
        win32::systemFunction<decltype(&ReleaseStgMedium)>(L"ole32.dll", "ReleaseStgMedium");
    // OleInitialize is called only once all four functions are found, as it stands last in the
    // condition. Its S_FALSE, for a thread where OLE is already initialized, passes as a success.
    if (oleInitialize == nullptr || registerDragDrop == nullptr || revokeDragDrop_ == nullptr ||
        releaseStgMedium == nullptr || FAILED(oleInitialize(nullptr))) {
        return;
    }
    // The new target starts with a count of 1, and that reference belongs to this object.
    auto* target = new (std::nothrow) LogDropTarget(window, receiver, kMostBoxCharacters, releaseStgMedium);
    if (target == nullptr) {
        return;
    }
    if (SUCCEEDED(registerDragDrop(window, target))) {
        target_ = target;
    } else {
        // Without a registration target_ stays null, so the destructor will not release this
        // reference: it is given up here.
        target->Release();
    }
}

DropTargetRegistration::~DropTargetRegistration()
{
    // Null after each early return of the constructor, so past this check revokeDragDrop_ is set.
    if (target_ == nullptr) {
        return;
    }
    // Revoked first, which makes OLE let go of its own reference; the Release after it gives up
    // the one from creation.
    revokeDragDrop_(window_);
    target_->Release();
}

} // namespace app
