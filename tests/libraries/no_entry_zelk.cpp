// A library named zelk.DLL that exports something, but not SendZELK.

extern "C" __declspec(dllexport) int ZelkVersion()
{
    return 1;
}
