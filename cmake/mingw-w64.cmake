# Cross-build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads).
# The dependency prefix made by tools/windows-deps.sh comes from TAZU_WINDOWS_DEPS (cache
# variable or environment); it is searched like the MinGW sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT TAZU_WINDOWS_DEPS AND DEFINED ENV{TAZU_WINDOWS_DEPS})
    set(TAZU_WINDOWS_DEPS "$ENV{TAZU_WINDOWS_DEPS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAZU_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TAZU_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Static libraries only: the program runs without the MinGW runtime DLLs.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

if(TAZU_WINDOWS_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} "${TAZU_WINDOWS_DEPS}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()
