// The release's MSI, installed, used, installed again and removed by the platform's own msiexec, as
// a user of a clean system meets it.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

#include <msi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <set>

namespace zelk_test {
namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The installed component's key path, which tells Windows Installer that it is there.
constexpr wchar_t kKeyPathKey[] = L"Software\\Zelk Upload developers\\Zelk Upload";

// By CSIDL, and the shell link's class by __uuidof: the known-folder and class ids come from a
// library that clashes with oleacc's in the 64-bit MinGW build.
std::filesystem::path shellFolder(int csidl)
{
    wchar_t path[MAX_PATH];
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? std::filesystem::path(path)
                                                                                           : std::filesystem::path();
}

// msiexec with the given arguments, run to its end: its exit code.
DWORD runMsiexec(const std::wstring& arguments)
{
    return exitCodeOfRun(L"msiexec.exe " + arguments, std::chrono::minutes(2));
}

std::optional<std::wstring> registryText(HKEY key, const wchar_t* subkey, const wchar_t* name)
{
    wchar_t value[512];
    DWORD size = sizeof value;
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

struct UninstallEntry {
    HKEY root;
    REGSAM view;      // the registry view that holds it: a 32-bit process sees another by default
    std::wstring key; // below root's kUninstallKey
};

// The "Installed apps" entries named Zelk Upload, for the user and for the machine in either view.
std::vector<UninstallEntry> zelkUninstallEntries()
{
    std::vector<UninstallEntry> entries;
    const std::pair<HKEY, REGSAM> places[] = {{HKEY_CURRENT_USER, 0},
                                              {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
                                              {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}};
    for (const auto& [root, view] : places) {
        HKEY uninstall = nullptr;
        if (RegOpenKeyExW(root, kUninstallKey, 0, KEY_READ | view, &uninstall) != ERROR_SUCCESS) {
            continue;
        }
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(std::size(name));
            if (RegEnumKeyExW(uninstall, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                break;
            }
            if (registryText(uninstall, name, L"DisplayName") == L"Zelk Upload") {
                entries.push_back({root, view, name});
            }
        }
        RegCloseKey(uninstall);
    }
    return entries;
}

std::set<std::wstring> fileNames(const std::filesystem::path& folder)
{
    std::set<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().wstring());
    }
    return names;
}

// Where a shortcut leads and where its icon comes from.
struct ShortcutView {
    std::filesystem::path target;
    std::filesystem::path icon;
};

ShortcutView readShortcut(const std::filesystem::path& shortcut)
{
    ShortcutView view;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(ShellLink), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)))) {
        return view;
    }
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&file)))) {
        if (SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ))) {
            wchar_t path[MAX_PATH] = {};
            if (SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0))) {
                view.target = path;
            }
            int iconIndex = 0;
            if (SUCCEEDED(link->GetIconLocation(path, MAX_PATH, &iconIndex))) {
                view.icon = path;
            }
        }
        file->Release();
    }
    link->Release();
    return view;
}

class InstallerTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<std::wstring> msi = environmentVariable(L"ZELK_MSI_PACKAGE");
        if (!msi) {
            GTEST_SKIP() << "ZELK_MSI_PACKAGE names no MSI";
        }
        package_ = *msi;
        ASSERT_TRUE(std::filesystem::exists(package_)) << package_;
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        comStarted_ = true;
        installFolder_ = shellFolder(CSIDL_LOCAL_APPDATA) / L"Programs" / L"Zelk Upload";
        shortcut_ = shellFolder(CSIDL_PROGRAMS) / L"Zelk Upload.lnk";
        ASSERT_FALSE(std::filesystem::exists(installFolder_)) << "left from an earlier run: " << installFolder_;
        ASSERT_TRUE(zelkUninstallEntries().empty()) << "left from an earlier run";
    }

    void TearDown() override
    {
        // Whatever a failed step left, so that the prefix's next run starts clean.
        if (!package_.empty()) {
            runMsiexec(L"/x \"" + package_.wstring() + L"\" /qn");
            std::error_code ignored;
            std::filesystem::remove_all(installFolder_, ignored);
        }
        if (comStarted_) {
            CoUninitialize();
        }
    }

    [[nodiscard]] std::wstring quotedPackage() const { return L"\"" + package_.wstring() + L"\""; }

    std::filesystem::path package_;
    std::filesystem::path installFolder_;
    std::filesystem::path shortcut_;
    bool comStarted_ = false;
};

TEST_F(InstallerTest, InstallsForTheUserRunsReinstallsAndUninstallsKeepingTheUsersLibrary)
{
    ASSERT_EQ(runMsiexec(L"/i " + quotedPackage() + L" /qn"), 0u);

    // The program, with no library: the stand-in is never packed.
    EXPECT_EQ(fileNames(installFolder_), (std::set<std::wstring>{L"LICENSE.txt", L"README.txt", L"zelk-upload.exe"}));
    ASSERT_TRUE(std::filesystem::exists(shortcut_)) << shortcut_;
    const ShortcutView shortcut = readShortcut(shortcut_);
    EXPECT_TRUE(std::filesystem::equivalent(shortcut.target, installFolder_ / L"zelk-upload.exe")) << shortcut.target;
    EXPECT_EQ(shortcut.icon.extension(), L".ico") << shortcut.icon;
    EXPECT_TRUE(std::filesystem::exists(shortcut.icon)) << shortcut.icon;

    DWORD installed = 0;
    DWORD installedSize = sizeof installed;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kKeyPathKey, L"Installed", RRF_RT_REG_DWORD, nullptr, &installed,
                           &installedSize),
              ERROR_SUCCESS);
    EXPECT_EQ(installed, 1u);

    std::vector<UninstallEntry> entries = zelkUninstallEntries();
    ASSERT_EQ(entries.size(), 1u);
    HKEY entry = nullptr;
    ASSERT_EQ(RegOpenKeyExW(entries[0].root, (std::wstring(kUninstallKey) + L"\\" + entries[0].key).c_str(), 0,
                            KEY_READ | entries[0].view, &entry),
              ERROR_SUCCESS);
    EXPECT_EQ(registryText(entry, nullptr, L"DisplayVersion"), L"1.00");
    EXPECT_EQ(registryText(entry, nullptr, L"Publisher"), L"Zelk Upload developers");
    DWORD noModify = 0;
    DWORD size = sizeof noModify;
    EXPECT_EQ(RegGetValueW(entry, nullptr, L"NoModify", RRF_RT_REG_DWORD, nullptr, &noModify, &size), ERROR_SUCCESS);
    EXPECT_EQ(noModify, 1u);
    RegCloseKey(entry);
    // The entry's icon is the package's; Windows Installer keeps it by product code.
    wchar_t icon[MAX_PATH];
    DWORD iconLength = MAX_PATH;
    ASSERT_EQ(MsiGetProductInfoW(entries[0].key.c_str(), INSTALLPROPERTY_PRODUCTICON, icon, &iconLength),
              static_cast<UINT>(ERROR_SUCCESS));
    EXPECT_TRUE(std::filesystem::exists(icon)) << icon;

    {
        // The installed program, with a library on PATH as a user may have one.
        const TempFolder onPath;
        std::filesystem::copy_file(buildOutputFolder() / L"test-zelk-scripted.dll", onPath.path() / L"zelk.DLL");
        ProgramSetup setup;
        setup.programFolder = installFolder_;
        setup.libraryBesideProgram.clear();
        setup.pathFolder = onPath.path();
        const UploadProgram program(setup);
        program.pressAndReadReply();
        EXPECT_EQ(program.libraryCalls().size(), 1u);
    }

    // The same package again repairs; it adds no second entry.
    ASSERT_EQ(runMsiexec(L"/i " + quotedPackage() + L" /qn"), 0u);
    EXPECT_EQ(zelkUninstallEntries().size(), 1u);

    // A library that the user put beside the program is the user's, and keeps its folder.
    std::filesystem::copy_file(buildOutputFolder() / L"test-zelk-scripted.dll", installFolder_ / L"zelk.DLL");
    ASSERT_EQ(runMsiexec(L"/x " + quotedPackage() + L" /qn"), 0u);
    ASSERT_TRUE(std::filesystem::exists(installFolder_));
    EXPECT_EQ(fileNames(installFolder_), (std::set<std::wstring>{L"zelk.DLL"}));
    EXPECT_FALSE(std::filesystem::exists(shortcut_));
    EXPECT_TRUE(zelkUninstallEntries().empty());
    HKEY left = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPathKey, 0, KEY_READ, &left), ERROR_SUCCESS)
        << "the installer's key stays after the uninstall";
    if (left != nullptr) {
        RegCloseKey(left);
    }
}

} // namespace
} // namespace zelk_test
