#include "app/program.h"
#include "app/version.h"
#include "crash/crash_report.h"
#include "win32/dpi.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    // A corrupted heap ends the program, with the crash report, instead of letting it go on
    // with wrong data; the upload library runs in this process.
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
    crash::installCrashReport(app::kAppName);
    return app::runForm1(instance, showCommand, win32::DpiFunctions::ofThisSystem());
}
