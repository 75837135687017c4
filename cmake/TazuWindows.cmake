# The Windows build (toolchain cmake/mingw-w64.cmake, libraries from tools/windows-deps.sh).
# Everything links statically, so the programs need none of the MinGW runtime DLLs; the
# programs and tests run under Wine through tools/wine-run.sh.

set(TAZU_WINDOWS_DEPS "${TAZU_WINDOWS_DEPS}" CACHE PATH "Prefix of the Windows libraries (tools/windows-deps.sh)")
if(NOT TAZU_WINDOWS_DEPS OR NOT EXISTS "${TAZU_WINDOWS_DEPS}/.complete")
    message(FATAL_ERROR "TAZU_WINDOWS_DEPS must name a complete prefix of tools/windows-deps.sh")
endif()

# Version resources (windres).
enable_language(RC)

add_link_options(-static)
# The static OpenSSL (in curl and the service) needs these after it on every link line,
# wherever a target's libraries put it.
string(APPEND CMAKE_C_STANDARD_LIBRARIES " -lws2_32 -lcrypt32")
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -lws2_32 -lcrypt32")
# Windows 10 interfaces; the libraries are static, so their headers must not ask for DLLs.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 CURL_STATICLIB NGHTTP2_STATICLIB)

# CTest runs the test programs (and their discovery) under Wine, one prefix per build folder
# unless TAZU_WINEPREFIX names another.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env "TAZU_WINE_BUILD_DIR=${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}/tools/wine-run.sh")
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# The program's zip: the .exe (without its debug information), the project's licence and
# those of every library in it.
function(tazu_add_windows_zip exe_target)
    set(stage "${CMAKE_BINARY_DIR}/zip/TazuDorvo")
    set(zip "${CMAKE_BINARY_DIR}/TazuDorvo-${PROJECT_VERSION}-windows-x64.zip")
    set(licences
        "${PROJECT_SOURCE_DIR}/LICENSE"
        "${PROJECT_SOURCE_DIR}/resources/licences/Inter-OFL.txt")
    file(GLOB dep_licences "${TAZU_WINDOWS_DEPS}/licenses/*")
    # Only in the tests and the local service, not in the program.
    list(FILTER dep_licences EXCLUDE REGEX "/(googletest|cpp-httplib)\\.txt$")
    find_program(TAZU_MINGW_STRIP x86_64-w64-mingw32-strip REQUIRED)
    add_custom_command(OUTPUT "${zip}"
        COMMAND ${CMAKE_COMMAND} -E rm -rf "${CMAKE_BINARY_DIR}/zip"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}/licences"
        COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${exe_target}>" "${stage}/"
        COMMAND ${TAZU_MINGW_STRIP} "${stage}/$<TARGET_FILE_NAME:${exe_target}>"
        COMMAND ${CMAKE_COMMAND} -E copy ${licences} "${stage}/licences/"
        COMMAND ${CMAKE_COMMAND} -E copy ${dep_licences} "${stage}/licences/"
        COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/juce-modules-source/copyright "${stage}/licences/juce.txt"
        COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/mingw-w64-x86-64-dev/copyright "${stage}/licences/mingw-w64.txt"
        COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/gcc-mingw-w64-base/copyright "${stage}/licences/gcc-runtime.txt"
        COMMAND ${CMAKE_COMMAND} -E rm -f "${zip}"
        COMMAND ${CMAKE_COMMAND} -E chdir "${CMAKE_BINARY_DIR}/zip" ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip TazuDorvo
        DEPENDS ${exe_target} ${licences} ${dep_licences}
        VERBATIM)
    add_custom_target(tazu_windows_zip DEPENDS "${zip}")
endfunction()

# The program's version as a version resource of the .exe: the minidumps of its crashes
# carry it in their module list, which is how the crash reporter knows its own dumps.
# An optional third argument "major.minor.patch" gives another version than the project's.
function(tazu_add_version_resource target description)
    set(TAZU_VERSION_DESCRIPTION "${description}")
    if(ARGC GREATER 2)
        set(PROJECT_VERSION "${ARGV2}")
        string(REPLACE "." ";" parts "${ARGV2}")
        list(GET parts 0 PROJECT_VERSION_MAJOR)
        list(GET parts 1 PROJECT_VERSION_MINOR)
        list(GET parts 2 PROJECT_VERSION_PATCH)
    endif()
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in" "${rc}" @ONLY)
    target_sources(${target} PRIVATE "${rc}")
endfunction()

# The file that another target builds, as bytes in a source of `target` (cmake/EmbedFile.cmake):
# `const unsigned char <symbol>[]` and `const unsigned long long <symbol>Size`.
function(tazu_embed_target_file target file_target symbol)
    set(source "${CMAKE_CURRENT_BINARY_DIR}/generated/${symbol}.cpp")
    add_custom_command(OUTPUT "${source}"
        COMMAND ${CMAKE_COMMAND} -DINPUT=$<TARGET_FILE:${file_target}> -DOUTPUT=${source} -DSYMBOL=${symbol}
                -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
        DEPENDS ${file_target} "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
        VERBATIM)
    target_sources(${target} PRIVATE "${source}")
endfunction()
