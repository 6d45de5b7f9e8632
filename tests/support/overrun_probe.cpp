// Ends as the program ends where a protected frame was overrun ("frame") or a fortified copy would
// overrun its destination ("copy"): through the program's own handlers, which no test can make the
// program's code reach. The unit tests run it and read how it ended.

#include <windows.h>

extern "C" [[noreturn]] void __stack_chk_fail() noexcept;
extern "C" __attribute__((noreturn)) void __chk_fail();

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && lstrcmpW(argv[1], L"frame") == 0) {
        __stack_chk_fail();
    }
    if (argc == 2 && lstrcmpW(argv[1], L"copy") == 0) {
        __chk_fail();
    }
    return 2;
}
