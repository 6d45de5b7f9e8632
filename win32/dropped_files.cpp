#include "win32/dropped_files.h"

#include "win32/exported_function.h"

#include <system_error>

namespace win32 {
namespace {

struct ShellFunctions {
    decltype(&DragQueryFileW) dragQueryFile = nullptr;
    decltype(&DragFinish) dragFinish = nullptr;
};

// Null if the system cannot give them.
const ShellFunctions* shellFunctions() noexcept
{
    static const ShellFunctions functions{
        systemFunction<decltype(&DragQueryFileW)>(L"shell32.dll", "DragQueryFileW"),
        systemFunction<decltype(&DragFinish)>(L"shell32.dll", "DragFinish"),
    };
    return functions.dragQueryFile != nullptr && functions.dragFinish != nullptr ? &functions : nullptr;
}

} // namespace

std::vector<std::wstring> droppedFilePaths(HDROP drop)
{
    const ShellFunctions* shell = shellFunctions();
    if (shell == nullptr) {
        throw std::system_error(static_cast<int>(ERROR_PROC_NOT_FOUND), std::system_category(), "shell32");
    }
    std::vector<std::wstring> paths(shell->dragQueryFile(drop, 0xFFFFFFFF, nullptr, 0));
    for (UINT index = 0; index < paths.size(); ++index) {
        std::wstring& path = paths[index];
        path.resize(shell->dragQueryFile(drop, index, nullptr, 0));
        path.resize(shell->dragQueryFile(drop, index, path.data(), static_cast<UINT>(path.size() + 1)));
    }
    return paths;
}

void finishDrop(HDROP drop) noexcept
{
    if (const ShellFunctions* shell = shellFunctions()) {
        shell->dragFinish(drop);
    }
}

} // namespace win32
