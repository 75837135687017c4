#pragma once

// Shared by the Windows implementations of the platform layer only.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <juce_core/juce_core.h>

#include <string>

namespace Tazu::windows
{
/** The text as UTF-16 for the wide Windows calls. */
inline std::wstring wide (const juce::String& text)
{
    return std::wstring (text.toWideCharPointer());
}

inline juce::String fromWide (const wchar_t* text, int length = -1)
{
    if (text == nullptr)
        return {};
    return length < 0 ? juce::String (text) : juce::String (text, (size_t) length);
}

/** A kernel handle kept in an int member of a shared header: Windows handles carry 32
    significant bits (HandleToLong / LongToHandle); -1 stands for none. */
inline int toSlot (HANDLE handle)
{
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? -1 : (int) HandleToLong (handle);
}

inline HANDLE fromSlot (int slot)
{
    return slot < 0 ? nullptr : LongToHandle (slot);
}

/** Closes a kernel handle when it goes. */
struct OwnedHandle
{
    HANDLE handle = nullptr;

    OwnedHandle() = default;
    explicit OwnedHandle (HANDLE h) : handle (h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle (const OwnedHandle&) = delete;
    OwnedHandle& operator= (const OwnedHandle&) = delete;

    void reset (HANDLE h = nullptr)
    {
        if (handle != nullptr)
            CloseHandle (handle);
        handle = h == INVALID_HANDLE_VALUE ? nullptr : h;
    }

    HANDLE release()
    {
        auto h = handle;
        handle = nullptr;
        return h;
    }

    explicit operator bool() const { return handle != nullptr; }
};

/** A function of a system DLL looked up at run time (null when missing). */
template <typename Function>
Function lookUp (const wchar_t* dll, const char* name)
{
    auto module = GetModuleHandleW (dll);
    if (module == nullptr)
        module = LoadLibraryExW (dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (module, name)));
}
} // namespace Tazu::windows
