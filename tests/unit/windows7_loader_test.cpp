// The stand-in for the loader of Windows 7 SP1 without update KB2533623, which the program's
// Windows 7 build imports: it must answer as that Windows does, or the end-to-end tests against
// that build show nothing.

#include "tests/support/test_support.h"
#include "win32/exported_function.h"
#include "win32/unique_handle.h"

#include <gtest/gtest.h>

namespace {

class Windows7LoaderTest : public ::testing::Test {
protected:
    const win32::UniqueModule loader{
        LoadLibraryW((zelk_test::buildOutputFolder() / L"windows7" / L"windows7-loader.dll").c_str())};
    decltype(&LoadLibraryExW) loadLibraryEx = win32::exportedFunction<decltype(&LoadLibraryExW)>(loader.get(), "LoadLibraryExW");
    decltype(&GetProcAddress) getProcAddress = win32::exportedFunction<decltype(&GetProcAddress)>(loader.get(), "GetProcAddress");

    void SetUp() override
    {
        ASSERT_TRUE(loader);
        ASSERT_NE(loadLibraryEx, nullptr);
        ASSERT_NE(getProcAddress, nullptr);
    }
};

TEST_F(Windows7LoaderTest, RefusesTheSearchFlagsAsTheShippedWindows7Does)
{
    for (const DWORD flags : {DWORD{LOAD_LIBRARY_SEARCH_SYSTEM32}, DWORD{LOAD_LIBRARY_SEARCH_DEFAULT_DIRS},
                              DWORD{LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_AS_DATAFILE}}) {
        SetLastError(0);
        EXPECT_EQ(loadLibraryEx(L"ole32.dll", nullptr, flags), nullptr) << flags;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << flags;
    }
    const HMODULE ole32 = loadLibraryEx(L"ole32.dll", nullptr, 0);
    EXPECT_NE(ole32, nullptr) << "without them it loads";
    FreeLibrary(ole32);

    SetLastError(0);
    EXPECT_EQ(loadLibraryEx(L"C:\\windows\\system32\\shcore.dll", nullptr, 0), nullptr) << "Windows 7 has no shcore";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Windows7LoaderTest, FindsNoFunctionOfWindows8OrLaterAndEveryOlderOne)
{
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const struct {
        HMODULE module;
        const char* name;
    } newer[] = {{kernel32, "AddDllDirectory"},     {kernel32, "SetDefaultDllDirectories"},
                 {user32, "GetDpiForSystem"},       {user32, "GetDpiForWindow"},
                 {user32, "AdjustWindowRectExForDpi"}, {user32, "SystemParametersInfoForDpi"}};
    for (const auto& function : newer) {
        ASSERT_NE(GetProcAddress(function.module, function.name), nullptr) << function.name << ": this system has it";
        SetLastError(0);
        EXPECT_EQ(getProcAddress(function.module, function.name), nullptr) << function.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << function.name;
    }
    for (const char* older : {"GetACP", "LoadLibraryExW", "GetSystemDirectoryW"}) {
        EXPECT_EQ(getProcAddress(kernel32, older), GetProcAddress(kernel32, older)) << older;
    }
}

} // namespace
