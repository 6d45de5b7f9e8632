// A zelk.DLL whose start-up fails: the loader unloads it again and LoadLibrary fails.

#include "upload/zelk_library.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

extern "C" void __stdcall SendZELK(char*, char*, char*, char* reply)
{
    reply[0] = '\0';
}
