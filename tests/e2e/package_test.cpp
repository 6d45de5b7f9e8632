// The release package, unpacked by the ctest fixture: what it holds, and that its program
// starts with nothing else beside it.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>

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

// What the Scoop manifest says of the folders: the app's name (the manifest's file name), the
// folder that it persists and the one that it puts on PATH, read from the manifest itself.
struct ScoopManifest {
    std::wstring app;
    std::wstring persisted;
    std::wstring onPath;
};

std::wstring jsonString(const std::string& json, const std::string& field)
{
    std::smatch found;
    if (!std::regex_search(json, found, std::regex("\"" + field + "\"\\s*:\\s*\"([^\"\\\\]*)\""))) {
        throw std::runtime_error("the Scoop manifest has no " + field);
    }
    return wideFromUtf8(found[1].str());
}

ScoopManifest scoopManifest(const std::filesystem::path& path)
{
    const std::string json = readFile(path);
    return {path.stem().wstring(), jsonString(json, "persist"), jsonString(json, "env_add_path")};
}

// Scoop's layout of an app: each version in a folder of its own, current a link to the one in use,
// and what the manifest persists kept in persist/ and linked into each version's folder (a
// junction on Windows; under Wine, which has none, a link on the Linux side). The manifest keeps
// the user's zelk.DLL in a persisted folder on PATH, so an update, which replaces the version's
// folder, keeps it, and without a library the message still says what is missing.
class ScoopLayout {
public:
    ScoopLayout(const std::filesystem::path& package, ScoopManifest manifest)
        : package_(package), manifest_(std::move(manifest))
    {
        std::filesystem::create_directories(library());
    }

    [[nodiscard]] std::filesystem::path current() const { return apps() / L"current"; }
    [[nodiscard]] std::filesystem::path library() const
    {
        return root_.path() / L"persist" / manifest_.app / manifest_.persisted;
    }

    // Installs the version as Scoop does, or updates to it: its folder, its link to the persisted
    // folder, current pointed at it, and the version before it removed.
    void install(const std::wstring& version)
    {
        const auto folder = apps() / version;
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(package_)) {
            std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
        }
        std::wstring commands = L"ln -s " + quoted(library()) + L" " + quoted(folder / manifest_.persisted) + L" && ln -sfn " +
                                quoted(folder) + L" " + quoted(current());
        if (!installed_.empty()) {
            // The old version's link first, so that nothing of the persisted folder goes with it.
            const auto old = apps() / installed_;
            commands += L" && rm " + quoted(old / manifest_.persisted) + L" && rm -r " + quoted(old);
        }
        onTheLinuxSide(commands);
        installed_ = version;
    }

    // The program as Scoop's shortcut starts it: from current, with the folder that the manifest's
    // env_add_path names, in current, on PATH.
    [[nodiscard]] ProgramSetup programSetup() const
    {
        ProgramSetup setup;
        setup.programFolder = current();
        setup.libraryBesideProgram.clear();
        setup.pathFolder = current() / manifest_.onPath;
        return setup;
    }

private:
    [[nodiscard]] std::filesystem::path apps() const { return root_.path() / L"apps" / manifest_.app; }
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
    ScoopManifest manifest_;
    TempFolder root_;
    std::wstring installed_;
};

TEST(PackageTest, AScoopUpdateKeepsTheLibraryThatTheUserPutInItsFolder)
{
    const std::optional<std::wstring> unpacked = environmentVariable(L"ZELK_UNPACKED_PACKAGE");
    if (!unpacked) {
        GTEST_SKIP() << "ZELK_UNPACKED_PACKAGE names no unpacked package";
    }
    const std::optional<std::wstring> manifest = environmentVariable(L"ZELK_SCOOP_MANIFEST");
    ASSERT_TRUE(manifest) << "ZELK_SCOOP_MANIFEST names no Scoop manifest of the package";
    ASSERT_FALSE(unixPath(*unpacked).empty()) << "Scoop's links are made on the Linux side, under Wine";
    ScoopLayout scoop(*unpacked, scoopManifest(*manifest));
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
