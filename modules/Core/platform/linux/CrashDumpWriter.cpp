/*
 * Writes a small minidump when the program crashes. prepare() builds the complete image in static
 * memory while the process is still healthy, and install() registers writeDump() as the crash
 * handler. In a crash, writeDump() only fills in the time, thread and signal and writes the image
 * out with plain system calls. The prepared flag links the two: without a successful prepare() the
 * handler does nothing.
 */
#include "CrashDumpWriter.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Tazu
{

namespace
{
    // Layout of the prepared image: header, directory of two streams, module list with one
    // module, exception stream, then the module's name.
    constexpr size_t headerSize = 32, directoryOffset = 32, directorySize = 2 * 12;
    // A 4-byte module count, then one 108-byte module record. The offsets chain from here: the
    // module list starts at 32 + 24 = 56, the exception stream at 56 + 112 = 168 and the name at
    // 168 + 168 = 336.
    constexpr size_t moduleListOffset = directoryOffset + directorySize, moduleListSize = 4 + 108;
    constexpr size_t exceptionOffset = moduleListOffset + moduleListSize, exceptionSize = 168;
    constexpr size_t nameOffset = exceptionOffset + exceptionSize;
    constexpr size_t maxNameChars = 1024;
    // The name takes a 4-byte length, two bytes per UTF-16 unit and a terminator.
    constexpr size_t imageCapacity = nameOffset + 4 + 2 * (maxNameChars + 1);

    char dumpPath[260];
    unsigned char image[imageCapacity];
    size_t imageSize = 0;
    std::atomic<bool> prepared { false };

    // Stores the lowest byte first, one byte at a time, so the offset needs no alignment:
    // 0x504D444D becomes 4D 44 4D 50. The caller must keep offset + 4 within the image.
    void put32 (size_t offset, juce::uint32 v)
    {
        for (int i = 0; i < 4; ++i)
            image[offset + (size_t) i] = (unsigned char) (v >> (8 * i));
    }

    void put64 (size_t offset, juce::uint64 v)
    {
        put32 (offset, (juce::uint32) v);
        put32 (offset + 4, (juce::uint32) (v >> 32));
    }

    struct MainModule
    {
        juce::uint64 base = 0, size = 0;
    };

    // Callback for dl_iterate_phdr. The size is the highest end of the loaded segments, counted
    // from the load address.
    int findMainModule (dl_phdr_info* info, size_t, void* data)
    {
        auto& m = *static_cast<MainModule*> (data);
        juce::uint64 end = 0;
        for (int i = 0; i < info->dlpi_phnum; ++i)
            if (info->dlpi_phdr[i].p_type == PT_LOAD)
                end = juce::jmax (end, (juce::uint64) (info->dlpi_phdr[i].p_vaddr + info->dlpi_phdr[i].p_memsz));
        m.base = (juce::uint64) info->dlpi_addr;
        m.size = end;
        return 1; // the first entry is the program itself
    }

    // Dump readers expect Windows exception codes. Signals that share a code, such as SIGSEGV and
    // SIGBUS, can still be told apart because writeDump() also stores the signal number as the
    // exception's parameter.
    juce::uint32 windowsCodeFor (int signal)
    {
        switch (signal)
        {
            case SIGSEGV:
            case SIGBUS:
                return 0xC0000005u; // access violation
            case SIGILL:
                return 0xC000001Du; // illegal instruction
            case SIGFPE:
                return 0xC0000094u; // integer division by zero
            case SIGABRT:
                return 0x40000015u; // fatal application exit
            default:
                return (juce::uint32) signal;
        }
    }
} // namespace

bool CrashDumpWriter::prepare (const juce::File& dumpFile, const juce::String& version)
{
    // Cleared first, so a crash during the rebuild, or a path that is too long, leaves no
    // half-built image in use.
    prepared = false;

    const auto path = dumpFile.getFullPathName();
    const auto pathBytes = path.getNumBytesAsUTF8();
    // The path may take up to 259 bytes of UTF-8, plus its terminator.
    if (pathBytes + 1 > sizeof (dumpPath))
        return false;
    std::memcpy (dumpPath, path.toRawUTF8(), pathBytes + 1);

    std::memset (image, 0, sizeof (image));

    auto parts = juce::StringArray::fromTokens (version, ".", {});
    // Each part is limited to 16 bits so that it cannot spill into its neighbour. Version 1.2.3
    // has no fourth part, which counts as 0: versionMS is 0x00010002 and versionLS is 0x00030000.
    auto part = [&parts] (int i)
    { return (juce::uint32) juce::jlimit (0, 0xFFFF, parts[i].getIntValue()); };
    const auto versionMS = (part (0) << 16) | part (1);
    const auto versionLS = (part (2) << 16) | part (3);

    const auto exeName = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // The pointer leads into exeName's own storage, so exeName must stay alive and unchanged until
    // the name is copied below.
    auto* utf16 = exeName.toUTF16().getAddress();
    size_t nameChars = 0;
    while (utf16[nameChars] != 0 && nameChars < maxNameChars)
        ++nameChars;

    // Header.
    put32 (0, 0x504D444Du); // "MDMP"
    put32 (4, 0xA793u);
    put32 (8, 2);
    put32 (12, (juce::uint32) directoryOffset);

    // Directory: module list (4), exception (6).
    put32 (directoryOffset + 0, 4);
    // A directory entry is three 32-bit values: stream type, size and offset in the file.
    put32 (directoryOffset + 4, (juce::uint32) moduleListSize);
    put32 (directoryOffset + 8, (juce::uint32) moduleListOffset);
    put32 (directoryOffset + 12, 6);
    put32 (directoryOffset + 16, (juce::uint32) exceptionSize);
    put32 (directoryOffset + 20, (juce::uint32) exceptionOffset);

    // Module list with the program.
    MainModule main;
    dl_iterate_phdr (findMainModule, &main);
    const auto module = moduleListOffset + 4;
    put32 (moduleListOffset, 1);
    put64 (module + 0, main.base);
    put32 (module + 8, (juce::uint32) main.size);
    put32 (module + 20, (juce::uint32) nameOffset);
    put32 (module + 24, 0xFEEF04BDu); // fixed file information
    put32 (module + 28, 0x00010000u);
    // The same version serves as file version and, in the next pair, as product version.
    put32 (module + 32, versionMS);
    put32 (module + 36, versionLS);
    put32 (module + 40, versionMS);
    put32 (module + 44, versionLS);
    put32 (module + 48, 0x3F);
    put32 (module + 60, 1); // an application

    // Module name as a counted UTF-16 string.
    put32 (nameOffset, (juce::uint32) (nameChars * 2));
    for (size_t i = 0; i < nameChars; ++i)
    {
        image[nameOffset + 4 + 2 * i] = (unsigned char) (utf16[i] & 0xff);
        image[nameOffset + 5 + 2 * i] = (unsigned char) (utf16[i] >> 8);
    }
    // Includes the terminator, which the memset already supplied; the stored length leaves it out.
    imageSize = nameOffset + 4 + 2 * (nameChars + 1);

    // Set last, once the image and its size are complete.
    prepared = true;
    return true;
}

void CrashDumpWriter::install() { juce::SystemStats::setApplicationCrashHandler (&CrashDumpWriter::writeDump); }

void CrashDumpWriter::writeDump (void* crashInfo)
{
    if (! prepared.load())
        return;

    // JUCE passes the signal number itself in the pointer.
    const auto signal = (int) (juce::pointer_sized_int) crashInfo;

    // The heap may be damaged and locks may be held at this point, so nothing from here on
    // allocates or locks.
    put32 (20, (juce::uint32)::time (nullptr));
    put32 (exceptionOffset + 0, (juce::uint32)::syscall (SYS_gettid));
    put32 (exceptionOffset + 8, windowsCodeFor (signal));
    put32 (exceptionOffset + 12, 1); // not continuable
    put32 (exceptionOffset + 32, 1);
    put64 (exceptionOffset + 40, (juce::uint64) signal);

    // Replaces an earlier dump at the same path; a newly created one is readable by its owner
    // only.
    const int fd = ::open (dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    size_t written = 0;
    while (written < imageSize)
    {
        const auto n = ::write (fd, image + written, imageSize - written);
        // An interrupted write is repeated; after another failure the file stays as far as it got.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += (size_t) n;
    }
    ::close (fd);
}

} // namespace Tazu
