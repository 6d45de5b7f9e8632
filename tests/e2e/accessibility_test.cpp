// What a screen reader learns of Form1's boxes: each is named after its label, by the platform's
// own rule, and is otherwise the platform's standard edit.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

#include <oleacc.h>

namespace zelk_test {
namespace {

using app::ControlId;

// Holds a COM apartment open on the test's thread while it uses IAccessible. It has to be declared
// before any Accessible, so that it is destroyed after them: an interface pointer must be released
// before CoUninitialize closes the apartment. Copying is deleted because a second destructor would
// uninitialize once too often.
struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() { CoUninitialize(); }
};

// Owns the one reference that AccessibleObjectFromWindow hands out and releases it when it goes.
// On failure object stays null and result tells why; text and number call through object, so it
// must not be null there.
struct Accessible {
    explicit Accessible(HWND control)
        : result(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&object)))
    {
    }
    Accessible(const Accessible&) = delete;
    Accessible& operator=(const Accessible&) = delete;
    ~Accessible()
    {
        if (object != nullptr) {
            object->Release();
        }
    }

    // The getters take a child id in a VARIANT; CHILDID_SELF as a VT_I4 asks about the control
    // itself, not an element within it.
    static VARIANT self()
    {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = CHILDID_SELF;
        return child;
    }

    std::wstring text(HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, BSTR*)) const
    {
        BSTR value = nullptr;
        // A getter may succeed with S_FALSE and a null string, which FAILED does not catch, hence
        // the second check.
        if (FAILED((object->*getter)(self(), &value)) || value == nullptr) {
            return L"(none)";
        }
        // The getter's caller owns the BSTR, so it is copied before it is freed.
        std::wstring text(value, SysStringLen(value));
        SysFreeString(value);
        return text;
    }

    // Gives -1 where the call fails or the value is not a VT_I4. A role may also come as a string;
    // -1 then differs from ROLE_SYSTEM_TEXT.
    LONG number(HRESULT (STDMETHODCALLTYPE IAccessible::*getter)(VARIANT, VARIANT*)) const
    {
        VARIANT value;
        VariantInit(&value);
        return SUCCEEDED((object->*getter)(self(), &value)) && value.vt == VT_I4 ? value.lVal : -1;
    }

    // Must stay declared before result: members are initialized in this order, and the initializer
    // of result writes object through its address. The other way round, nullptr would overwrite
    // the pointer just obtained.
    IAccessible* object = nullptr;
    HRESULT result;
};

struct NamedBox {
    ControlId box;
    const wchar_t* name;
};

struct ProgramBuild {
    const char* name;
    std::filesystem::path program;
};

// GoogleTest finds this by its argument's type and prints the build's name instead of the struct's
// bytes.
void PrintTo(const ProgramBuild& build, std::ostream* out)
{
    *out << build.name;
}

class AccessibilityTest : public ::testing::TestWithParam<ProgramBuild> {};

TEST_P(AccessibilityTest, EachBoxIsNamedAfterItsLabelAndIsOtherwiseAStandardEdit)
{
    if (!std::filesystem::exists(GetParam().program)) {
        GTEST_SKIP() << GetParam().program << " is not built";
    }
    const ComApartment apartment;
    ProgramSetup setup;
    setup.program = GetParam().program;
    const UploadProgram program(setup);
    // The button keeps the platform's own object: if even that does not cross processes, the
    // platform cannot marshal IAccessible (64-bit Wine 8 answers E_NOINTERFACE).
    if (const Accessible button(program.control(ControlId::Command1)); button.result == E_NOINTERFACE) {
        GTEST_SKIP() << "this platform cannot marshal IAccessible between processes";
    }
    // Read back below as the box's accessible value.
    program.setText(ControlId::txtCallsign, L"Q9ZX/M");
    const NamedBox boxes[] = {
        {ControlId::txtADIF, L"ADIF"}, {ControlId::txtCallsign, L"Zelk Call"}, {ControlId::txtPassword, L"Zelk Password"}};
    for (const NamedBox& named : boxes) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(named.name)));
        const Accessible accessible(program.control(named.box));
        // Fatal, since the next checks call through the pointer. A failure other than the button's
        // E_NOINTERFACE ends up here, with its HRESULT.
        ASSERT_NE(accessible.object, nullptr) << std::hex << "HRESULT 0x" << accessible.result;
        EXPECT_EQ(accessible.text(&IAccessible::get_accName), named.name);
        EXPECT_EQ(accessible.number(&IAccessible::get_accRole), ROLE_SYSTEM_TEXT);
    }
    EXPECT_EQ(Accessible(program.control(ControlId::txtCallsign)).text(&IAccessible::get_accValue), L"Q9ZX/M");
    const LONG passwordState = Accessible(program.control(ControlId::txtPassword)).number(&IAccessible::get_accState);
    EXPECT_NE(passwordState & STATE_SYSTEM_PROTECTED, 0) << "the password box stays protected";
    EXPECT_EQ(Accessible(program.control(ControlId::Command1)).text(&IAccessible::get_accName), L"Send to Zelk");
}

// 64-bit Wine 8 cannot marshal IAccessible, but a 32-bit client reads a 64-bit program's names.
INSTANTIATE_TEST_SUITE_P(Builds, AccessibilityTest,
                         ::testing::Values(ProgramBuild{"ThisBuild", buildOutputFolder() / L"zelk-upload.exe"},
                                           ProgramBuild{"OtherBuild", ZELK_OTHER_BITNESS_PROGRAM}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace zelk_test
