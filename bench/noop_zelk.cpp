// A zelk.DLL that does nothing, so that a benchmark measures the program's own part of a press.

extern "C" void __stdcall SendZELK(char*, char*, char*, char*) {}
