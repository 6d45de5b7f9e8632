#include "upload/zelk_library.h"

#include "messages/messages.h"
#include "crash/crash_report.h"
#include "upload/send_failure.h"
#include "win32/any_length_text.h"
#include "win32/exported_function.h"
#include "win32/unique_handle.h"

#include <objbase.h>
#include <windows.h>

#include <iterator>
#include <string_view>

namespace upload {
namespace {

constexpr bool kIs64BitBuild = sizeof(void*) == 8;

// The name the entry is exported by; a 32-bit library built without a .def file exports it by
// its decorated stdcall name instead, in the form of the toolchain it was built with.
constexpr const char* kEntryNames[] = {"SendZELK", "SendZELK@16", "_SendZELK@16"};
constexpr std::size_t kEntryNamesToTry = kIs64BitBuild ? 1 : std::size(kEntryNames);

std::wstring programFolder()
{
    std::wstring path = win32::anyLengthText(
        [](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
    if (path.empty()) {
        throwLastErrorFailure(IDS_OWN_FOLDER_UNKNOWN);
    }
    path.resize(path.find_last_of(L'\\') + 1);
    return path;
}

// A library planted in the current folder, which may be a download folder or a share, must not
// be loaded in place of the real one. Naming the program's folder as the DLL directory takes the
// current folder out of the search and keeps the rest of it: the program's folder, the system
// folders and PATH. (An empty DLL directory would do the same on Windows, but not under Wine.)
void keepCurrentFolderOutOfLibrarySearch()
{
    if (!SetDllDirectoryW(programFolder().c_str())) {
        throwLastErrorFailure(IDS_SEARCH_PATH_NOT_SET);
    }
}

std::wstring loadAdvice(const std::wstring& fileName, DWORD error)
{
    switch (error) {
    case ERROR_MOD_NOT_FOUND:
        return messages::text(IDS_LIBRARY_NOT_FOUND_ADVICE, {fileName});
    case ERROR_BAD_EXE_FORMAT:
        return messages::text(kIs64BitBuild ? IDS_LIBRARY_NOT_64_BIT : IDS_LIBRARY_NOT_32_BIT, {fileName});
    default:
        return {};
    }
}

SendZelkEntry findEntry(HMODULE module) noexcept
{
    for (std::size_t index = 0; index < kEntryNamesToTry; ++index) {
        if (const auto sendZelk = win32::exportedFunction<SendZelkEntry>(module, kEntryNames[index])) {
            return sendZelk;
        }
    }
    return nullptr;
}

// Libraries written for hosts whose window thread was always in a single-threaded apartment use
// COM without initialising it. COM is loaded only now: it takes longer to load than the rest of
// the start-up.
void enterSingleThreadedApartment()
{
    const auto coInitializeEx = win32::systemFunction<decltype(&CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
    if (coInitializeEx == nullptr) {
        throwLastErrorFailure(IDS_COM_NOT_READY);
    }
    const HRESULT result = coInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(result)) {
        throw SendFailure(messages::text(IDS_COM_NOT_READY), static_cast<DWORD>(result));
    }
}

} // namespace

ZelkLibrary::ZelkLibrary(std::wstring fileName) : fileName_(std::move(fileName)) {}

SendZelkEntry ZelkLibrary::entry()
{
    if (entry_ != nullptr) {
        return entry_;
    }
    if (!inApartment_) {
        enterSingleThreadedApartment();
        // For the rest of the run: the library may keep COM objects of this thread's.
        inApartment_ = true;
    }
    keepCurrentFolderOutOfLibrarySearch();
    crash::prepareCrashReport(kZelkLibraryFileName);
    win32::UniqueModule module(LoadLibraryW(fileName_.c_str()));
    // Read before the crash report is reclaimed, which may change it.
    const DWORD loadError = module ? ERROR_SUCCESS : GetLastError();
    // The library's start-up code may have set a crash filter of its own.
    crash::reclaimCrashReport();
    if (!module) {
        throw SendFailure(messages::text(IDS_LIBRARY_NOT_LOADED, {fileName_}), loadError,
                          loadAdvice(fileName_, loadError), fileName_);
    }
    const SendZelkEntry sendZelk = findEntry(module.get());
    if (sendZelk == nullptr) {
        const DWORD error = GetLastError();
        const std::string_view entryName = kEntryNames[0];
        throw SendFailure(messages::text(IDS_LIBRARY_NO_ENTRY, {fileName_, std::wstring(entryName.begin(), entryName.end())}),
                          error, messages::text(IDS_LIBRARY_NO_ENTRY_ADVICE));
    }
    entry_ = sendZelk;
    // From here on the library stays loaded until the process ends.
    static_cast<void>(module.release());
    return entry_;
}

ReplyBuffer& ZelkLibrary::replyBuffer()
{
    if (!replyBuffer_) {
        replyBuffer_.emplace();
    }
    return *replyBuffer_;
}

} // namespace upload
