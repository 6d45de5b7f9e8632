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
    EXPECT_EQ(files, (std::set<std::wstring>{L"LICENSE", L"README.md", L"zelk-upload.exe"}));

    ProgramSetup setup;
    setup.programFolder = folder;
    setup.libraryBesideProgram.clear();
    const UploadProgram program(setup);
    const MessageBoxView box = program.pressAndReadReply();
    EXPECT_NE(box.text.find(L"zelk.DLL could not be loaded"), std::wstring::npos) << "no library is packed";
    EXPECT_TRUE(program.isRunning());
}

} // namespace
} // namespace zelk_test
