#pragma once

// A drag's data as a file manager, a browser or an editor offers it, for Form1's drop target.

#include <windows.h>
#include <objidl.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace zelk_test {

// The window property by which OLE marks a window that RegisterDragDrop made a drop target, and
// keeps its target for drags within the process.
inline constexpr wchar_t kOleDropTargetProperty[] = L"OleDropTargetInterface";

// Data that offers each format it holds as global memory, made afresh at each GetData.
class OfferedData final : public IDataObject {
public:
    void offer(CLIPFORMAT format, std::function<HGLOBAL()> make) { blocks_[format] = std::move(make); }
    // Offers the format, and then answers GetData with the error, as a source that fails does.
    void failGetData(HRESULT error) { getDataError_ = error; }
    // Answers every QueryGetData with the error, as a source that cannot say what it offers does.
    void failQueryGetData(HRESULT error) { queryGetDataError_ = error; }
    // Answers GetData with a medium of another kind than the global memory asked for, as a source
    // that gets COM's rules wrong does.
    void handOverIn(DWORD medium) { medium_ = medium; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK) {
            return DV_E_FORMATETC;
        }
        ++dataTaken;
        if (FAILED(getDataError_)) {
            return getDataError_;
        }
        *medium = {};
        medium->tymed = medium_;
        if (medium_ == TYMED_HGLOBAL) {
            medium->hGlobal = blocks_[format->cfFormat]();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (FAILED(queryGetDataError_)) {
            return queryGetDataError_;
        }
        return (format->tymed & TYMED_HGLOBAL) != 0 && blocks_.contains(format->cfFormat) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    int dataTaken = 0;

private:
    std::map<CLIPFORMAT, std::function<HGLOBAL()>> blocks_;
    HRESULT getDataError_ = S_OK;
    HRESULT queryGetDataError_ = S_OK;
    DWORD medium_ = TYMED_HGLOBAL;
};

template <typename Character>
HGLOBAL globalTextOf(const std::basic_string<Character>& text)
{
    const std::size_t size = (text.size() + 1) * sizeof(Character);
    const HGLOBAL memory = GlobalAlloc(GHND, size);
    std::memcpy(GlobalLock(memory), text.c_str(), size);
    GlobalUnlock(memory);
    return memory;
}

} // namespace zelk_test
