// The release package, unpacked by the ctest fixture: what it holds, and that its program
// starts with nothing else beside it.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

#include <set>

namespace zelk_test {
namespace {

TEST(PackageTest, HoldsTheProgramReadmeAndLicenseAndStartsAlone)
{
    const std::optional<std::wstring> unpacked = environmentVariable(L"ZELK_UNPACKED_PACKAGE");
    if (!unpacked) {
        GTEST_SKIP() << "ZELK_UNPACKED_PACKAGE names no unpacked package";
    }
    const std::filesystem::path folder(*unpacked);
    std::set<std::wstring> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.insert(entry.path().filename().wstring());
    }
    EXPECT_EQ(files, (std::set<std::wstring>{L"LICENSE.txt", L"README.txt", L"zelk-upload.exe"}));

    ProgramSetup setup;
    setup.programFolder = folder;
    setup.libraryBesideProgram.clear();
    const UploadProgram program(setup);
    const MessageBoxView box = program.pressAndReadReply();
    EXPECT_NE(box.text.find(L"zelk.DLL could not be loaded"), std::wstring::npos) << "no library is packed";
    EXPECT_TRUE(program.isRunning());
}

// Scoop's layout of an app: each version in a folder of its own, current a link to the one in use,
// and what the manifest persists kept in persist/ and linked into each version's folder (a
// junction on Windows; under Wine, which has none, a link on the Linux side). The manifest keeps
// the user's zelk.DLL in a persisted folder on PATH, so an update, which replaces the version's
// folder, keeps it, and without a library the message still says what is missing.
class ScoopLayout {
public:
    explicit ScoopLayout(const std::filesystem::path& package) : package_(package)
    {
        std::filesystem::create_directories(library());
    }

    [[nodiscard]] std::filesystem::path current() const { return root_.path() / L"apps/zelk-upload/current"; }
    [[nodiscard]] std::filesystem::path library() const { return root_.path() / L"persist/zelk-upload/library"; }

    // Installs the version as Scoop does, or updates to it: its folder, its link to the persisted
    // folder, current pointed at it, and the version before it removed.
    void install(const std::wstring& version)
    {
        const auto folder = root_.path() / L"apps/zelk-upload" / version;
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(package_)) {
            std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
        }
        std::wstring commands = L"ln -s " + quoted(library()) + L" " + quoted(folder / L"library") + L" && ln -sfn " +
                                quoted(folder) + L" " + quoted(current());
        if (!installed_.empty()) {
            // The old version's link first, so that nothing of the persisted folder goes with it.
            const auto old = root_.path() / L"apps/zelk-upload" / installed_;
            commands += L" && rm " + quoted(old / L"library") + L" && rm -r " + quoted(old);
        }
        onTheLinuxSide(commands);
        installed_ = version;
    }

    // The program as Scoop's shortcut starts it: from current, with the persisted folder on PATH
    // as current\library, which the manifest's env_add_path adds.
    [[nodiscard]] ProgramSetup programSetup() const
    {
        ProgramSetup setup;
        setup.programFolder = current();
        setup.libraryBesideProgram.clear();
        setup.pathFolder = current() / L"library";
        return setup;
    }

private:
    static std::wstring quoted(const std::filesystem::path& path) { return L"'" + wideFromUtf8(unixPath(path)) + L"'"; }

    // Done by a Linux shell, which Wine starts but cannot wait for: it leaves a mark when done.
    void onTheLinuxSide(const std::wstring& commands) const
    {
        const auto done = root_.path() / L"done";
        std::error_code ignored;
        std::filesystem::remove(done, ignored);
        std::wstring commandLine = L"/bin/sh -c \"" + commands + L" && touch " + quoted(done) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &process));
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(done); })) << utf8FromWide(commandLine);
    }

    std::filesystem::path package_;
    TempFolder root_;
    std::wstring installed_;
};

TEST(PackageTest, AScoopUpdateKeepsTheLibraryThatTheUserPutInItsFolder)
{
    const std::optional<std::wstring> unpacked = environmentVariable(L"ZELK_UNPACKED_PACKAGE");
    if (!unpacked) {
        GTEST_SKIP() << "ZELK_UNPACKED_PACKAGE names no unpacked package";
    }
    ASSERT_FALSE(unixPath(*unpacked).empty()) << "Scoop's links are made on the Linux side, under Wine";
    ScoopLayout scoop(*unpacked);
    scoop.install(L"1.00");
    {
        const UploadProgram program(scoop.programSetup());
        const MessageBoxView box = program.pressAndReadReply();
        EXPECT_NE(box.text.find(L"zelk.DLL could not be loaded"), std::wstring::npos) << utf8FromWide(box.text);
        EXPECT_NE(box.text.find(L"(error 126)"), std::wstring::npos) << "no library is there yet: not found";
        EXPECT_NE(box.text.find(L"in a folder on PATH"), std::wstring::npos);
    }
    std::filesystem::copy_file(buildOutputFolder() / L"test-zelk-scripted.dll", scoop.library() / L"zelk.DLL");
    scoop.install(L"1.01");
    const UploadProgram program(scoop.programSetup());
    program.setLibraryReply(std::string("kept\0", 5));
    EXPECT_EQ(program.pressAndReadReply().text, L"kept") << "the library put there before the update answers";
    EXPECT_EQ(program.libraryCalls().size(), 1U);
}

} // namespace
} // namespace zelk_test
