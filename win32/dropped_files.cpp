#include "win32/dropped_files.h"

#include "win32/exported_function.h"

#include <system_error>

namespace win32 {
namespace {

struct ShellFunctions {
    // Loaded once, and kept loaded as the system libraries that the program takes functions from.
    HMODULE shell32 = nullptr;
    decltype(&DragQueryFileW) dragQueryFile = nullptr;
    decltype(&DragFinish) dragFinish = nullptr;
    // Why they could not be had, where they could not.
    DWORD error = ERROR_SUCCESS;

    void load() noexcept
    {
        if (shell32 == nullptr) {
            shell32 = loadSystemLibrary(L"shell32.dll");
        }
        if (shell32 != nullptr) {
            dragQueryFile = exportedFunction<decltype(&DragQueryFileW)>(shell32, "DragQueryFileW");
            dragFinish = dragQueryFile != nullptr ? exportedFunction<decltype(&DragFinish)>(shell32, "DragFinish") : nullptr;
        }
        if (dragFinish == nullptr) {
            error = GetLastError();
        }
    }
};

// Had at the first drop, and at each drop after one that could not have them: a failure that
// passes does not stay for the rest of the run.
const ShellFunctions& shellFunctions() noexcept
{
    static ShellFunctions functions;
    if (functions.dragFinish == nullptr) {
        functions.load();
    }
    return functions;
}

} // namespace

std::vector<std::wstring> droppedFilePaths(HDROP drop)
{
    const ShellFunctions& shell = shellFunctions();
    if (shell.dragFinish == nullptr) {
        throw std::system_error(static_cast<int>(shell.error), std::system_category(), "shell32");
    }
    // A drop names one file at least, and every name has a length: an answer of 0 is the
    // system's failure to read the drop.
    const auto readOrThrow = [&shell, drop](UINT index, wchar_t* name, UINT size) {
        SetLastError(ERROR_SUCCESS);
        const UINT answer = shell.dragQueryFile(drop, index, name, size);
        if (answer == 0) {
            const DWORD error = GetLastError();
            throw std::system_error(static_cast<int>(error != ERROR_SUCCESS ? error : ERROR_INVALID_DATA),
                                    std::system_category(), "DragQueryFileW");
        }
        return answer;
    };
    std::vector<std::wstring> paths(readOrThrow(0xFFFFFFFF, nullptr, 0));
    for (UINT index = 0; index < paths.size(); ++index) {
        std::wstring& path = paths[index];
        path.resize(readOrThrow(index, nullptr, 0));
        path.resize(readOrThrow(index, path.data(), static_cast<UINT>(path.size() + 1)));
    }
    return paths;
}

void finishDrop(HDROP drop) noexcept
{
    const ShellFunctions& shell = shellFunctions();
    if (shell.dragFinish != nullptr) {
        shell.dragFinish(drop);
    } else {
        // What DragFinish does: the drop of WM_DROPFILES is a block of global memory that the
        // receiver frees. Without it, every drop would leak.
        GlobalFree(drop);
    }
}

} // namespace win32
