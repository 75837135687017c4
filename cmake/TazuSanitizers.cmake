# TAZU_SANITIZE builds every target of the tree (JUCE, the layers, the tests, the
# helper programs) with one set of sanitizers, in a build folder of its own:
#   address - AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
#   thread  - ThreadSanitizer
# The run-time options and the suppressions of system libraries are .ci/sanitizers/.
set(TAZU_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address or thread")
set_property(CACHE TAZU_SANITIZE PROPERTY STRINGS "" address thread)

if(TAZU_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TAZU_BUILD_FUZZERS needs clang: CC=clang CXX=clang++")
    endif()
    if(NOT TAZU_SANITIZE STREQUAL "")
        message(FATAL_ERROR "TAZU_BUILD_FUZZERS brings its own sanitizers; leave TAZU_SANITIZE empty")
    endif()
    # Coverage for libFuzzer and the sanitizers in every library; the fuzz targets add
    # libFuzzer itself (fuzz/CMakeLists.txt).
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(TAZU_SANITIZE_ADDRESS=1)
elseif(TAZU_SANITIZE STREQUAL "address")
    set(_tazu_sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer)
elseif(TAZU_SANITIZE STREQUAL "thread")
    set(_tazu_sanitize_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT TAZU_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TAZU_SANITIZE must be empty, address or thread, not '${TAZU_SANITIZE}'")
endif()

if(_tazu_sanitize_flags)
    message(STATUS "Building with ${_tazu_sanitize_flags}")
    add_compile_options(${_tazu_sanitize_flags})
    add_link_options(${_tazu_sanitize_flags})
    # Code built for a sanitizer says so, for the few tests that must know (TSan makes
    # waits many times slower, ASan reserves a large address space).
    add_compile_definitions(TAZU_SANITIZE_$<UPPER_CASE:${TAZU_SANITIZE}>=1)
endif()

# tazu_without_sanitizers(<target> [STANDALONE]): a helper program of the tests that is
# not under test itself (a deliberate crash, a stand-in service on a system library the
# sanitizers cannot see into) is compiled without them. STANDALONE: it links no library
# of this tree, so it is linked without the sanitizer run-time as well.
function(tazu_without_sanitizers target)
    cmake_parse_arguments(ARG "STANDALONE" "" "" ${ARGN})
    if(TAZU_SANITIZE)
        target_compile_options(${target} PRIVATE -fno-sanitize=all)
        if(ARG_STANDALONE)
            target_link_options(${target} PRIVATE -fno-sanitize=all)
        endif()
    endif()
endfunction()
