// The fake plug-in image's only code: an entry that lets the DLL load.
extern "C" int DllMainCRTStartup (void*, unsigned long, void*)
{
    return 1;
}
