/*
 * Answers a screen reader's request for a control's accessible object with a wrapper that replaces
 * one thing, the control's name. setAccessibleName installs a window subclass whose reference data
 * is the name. When WM_GETOBJECT asks for the client object, the subclass procedure has the system
 * create the standard object, wraps it in a NamedAccessible and returns that as the message's
 * result. If any step of this fails, the result is 0 and the message goes on to the control's own
 * handling.
 */
#include "app/accessible_name.h"

#include "win32/exported_function.h"

#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <new>

namespace app {
namespace {

// Together with the procedure's address this identifies the subclass, so SetWindowSubclass and
// RemoveWindowSubclass must be given the same value.
constexpr UINT_PTR kSubclassId = 2;

// The accessibility library and the COM libraries that it brings take longer to load than the
// rest of the start-up, so they are loaded when a screen reader first asks, from the system
// folder only, and kept for the rest of the run.
struct AccessibilityFunctions {
    decltype(&CreateStdAccessibleObject) createStdAccessibleObject = nullptr;
    decltype(&LresultFromObject) lresultFromObject = nullptr;
    decltype(&SysAllocString) sysAllocString = nullptr;
};

// Gives null both where the library does not load and where it lacks the function. The module
// handle is never freed, so the pointers stay valid; asking for the same library twice only raises
// its load count.
template <typename Function>
Function systemFunction(const wchar_t* library, const char* name) noexcept
{
    const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module != nullptr ? win32::exportedFunction<Function>(module, name) : nullptr;
}

// Null if the system cannot give them.
const AccessibilityFunctions* accessibilityFunctions() noexcept
{
    // Filled once, on the first call, even if several threads arrive together. A failed load is
    // kept too: later calls see the same null pointers and do not try again.
    static const AccessibilityFunctions functions{
        systemFunction<decltype(&CreateStdAccessibleObject)>(L"oleacc.dll", "CreateStdAccessibleObject"),
        systemFunction<decltype(&LresultFromObject)>(L"oleacc.dll", "LresultFromObject"),
        systemFunction<decltype(&SysAllocString)>(L"oleaut32.dll", "SysAllocString"),
    };
    // One missing function makes the whole set unusable. With oleacc.dll loaded but SysAllocString
    // not found, for example, the caller gets null and the control answers for itself.
    const bool complete = functions.createStdAccessibleObject != nullptr &&
                          functions.lresultFromObject != nullptr && functions.sysAllocString != nullptr;
    return complete ? &functions : nullptr;
}

// The standard accessible object of a control, but with the given name for the control itself.
class NamedAccessible final : public IAccessible {
public:
    // Takes over the caller's reference to the standard object without an AddRef, and the
    // destructor gives it back. The standard object must not be null, since the methods call it
    // unchecked.
    NamedAccessible(IAccessible* standard, const wchar_t* name, decltype(&SysAllocString) sysAllocString) noexcept
        : standard_(standard), name_(name), sysAllocString_(sysAllocString)
    {
    }
    NamedAccessible(const NamedAccessible&) = delete;
    NamedAccessible& operator=(const NamedAccessible&) = delete;

    // IUnknown. The interfaces of the standard object that this one does not wrap, such as
    // IOleWindow and IEnumVARIANT, are the standard object's own.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            // The pointer handed out carries its own reference, which the client must release.
            AddRef();
            return S_OK;
        }
        return standard_->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the members are gone after the delete. Decrementing
        // and reading are one atomic step, so only one caller can see 0.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override
    {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, argumentError);
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        // A VARIANT of type VT_I4 holding CHILDID_SELF, which is 0, means the control itself and
        // gets the given name. One holding 1 means a child element, and the standard object
        // answers for it.
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) {
            return standard_->get_accName(child, name);
        }
        if (name == nullptr) {
            return E_POINTER;
        }
        *name = sysAllocString_(name_);
        // The client owns the returned string and frees it, so each call allocates a new one.
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return standard_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override
    {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override
    {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return standard_->accDoDefaultAction(child);
    }
    // Goes to the standard object only; name_ does not change, so get_accName still answers with
    // the given name afterwards.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return standard_->put_accValue(child, value);
    }

private:
    // Private, so that the object can only live on the heap and end through Release.
    ~NamedAccessible() { standard_->Release(); }

    IAccessible* standard_;
    // Borrowed, not copied: it is read again at each request for the name.
    const wchar_t* name_;
    decltype(&SysAllocString) sysAllocString_;
    // Starts at 1 for the creator, who must call Release once.
    std::atomic<ULONG> references_{1};
};

// The accessible object for a client's request, or 0 to let the control answer as it would.
LRESULT namedAccessibleObject(HWND control, WPARAM wParam, const wchar_t* name) noexcept
{
    const AccessibilityFunctions* system = accessibilityFunctions();
    IAccessible* standard = nullptr;
    if (system == nullptr || FAILED(system->createStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible,
                                                                      reinterpret_cast<void**>(&standard)))) {
        return 0;
    }
    // The function is noexcept, so a throwing new would end the program; a null result can be
    // handled instead.
    auto* named = new (std::nothrow) NamedAccessible(standard, name, system->sysAllocString);
    if (named == nullptr) {
        // No wrapper exists to take over this reference, so it is released here.
        standard->Release();
        return 0;
    }
    const LRESULT result = system->lresultFromObject(IID_IAccessible, wParam, named);
    // Drops the creator's reference. On success the reference that LresultFromObject holds keeps
    // the object alive for the client; on failure the count goes from 1 to 0, which deletes the
    // wrapper and releases the standard object.
    named->Release();
    return SUCCEEDED(result) ? result : 0;
}

LRESULT CALLBACK accessibleNameProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR name)
{
    switch (message) {
    case WM_GETOBJECT:
        // Only the low 32 bits count. OBJID_CLIENT is -4 as a LONG, and in a 64-bit process lParam
        // may arrive as 0x00000000FFFFFFFC, which equals -4 only after the cast.
        if (static_cast<LONG>(lParam) == OBJID_CLIENT) {
            if (const LRESULT object = namedAccessibleObject(control, wParam, reinterpret_cast<const wchar_t*>(name))) {
                return object;
            }
        }
        break;
    case WM_NCDESTROY:
        // A subclass must be removed before its window is gone, and this is the last message the
        // window gets. DefSubclassProc below still passes the message on to the rest of the chain.
        RemoveWindowSubclass(control, accessibleNameProcedure, kSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

} // namespace

// Call it on the thread that created the control, as subclassing does not work across threads. A
// second call for the same control replaces the name rather than adding another subclass.
void setAccessibleName(HWND control, const wchar_t* name) noexcept
{
    SetWindowSubclass(control, accessibleNameProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(name));
}

} // namespace app
