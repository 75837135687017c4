# tazu_add_layer(<target> SOURCES ... DEPENDS ...): one static library of the system.
function(tazu_add_layer target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# tazu_add_test(<target> SOURCES ... DEPENDS ... [LABELS ...] [TIMEOUT seconds]
# [MACHINE_WIDE_NAMES | MACHINE_HIVE | DESKTOP_INPUT]): one GoogleTest executable. Work on
# large outside input goes into executables of its own with a short TIMEOUT, so that work
# growing faster than the input fails as a time-out. The three options are locks on Windows
# (at most one: the discovery keeps one): MACHINE_WIDE_NAMES, its cases use the program's
# kernel object names (installer events, plug-in queries), which Windows shares between every
# process of the machine, so none of them runs beside another; MACHINE_HIVE, its cases write
# or clear values of the machine's registry hive, which every process shares; DESKTOP_INPUT,
# its cases move the pointer or take the focus, so they take turns on the one desktop.
function(tazu_add_test target)
    cmake_parse_arguments(ARG "MACHINE_WIDE_NAMES;MACHINE_HIVE;DESKTOP_INPUT" "TIMEOUT" "SOURCES;DEPENDS;LABELS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} tazu_test_support GTest::gtest GTest::gmock)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    # gtest_discover_tests loses the escaping of a list in PROPERTIES: a second label would
    # be read as a property name. More labels go on the folder (directory property LABELS).
    list(LENGTH ARG_LABELS label_count)
    if(label_count GREATER 1)
        message(FATAL_ERROR "tazu_add_test(${target}): one label; give the folder the others")
    endif()
    set(lock)
    set(locks 0)
    foreach(option MACHINE_WIDE_NAMES MACHINE_HIVE DESKTOP_INPUT)
        if(ARG_${option})
            math(EXPR locks "${locks} + 1")
        endif()
    endforeach()
    if(locks GREATER 1)
        message(FATAL_ERROR "tazu_add_test(${target}): one of MACHINE_WIDE_NAMES, MACHINE_HIVE and DESKTOP_INPUT")
    elseif(ARG_MACHINE_WIDE_NAMES AND WIN32)
        set(lock RESOURCE_LOCK windows-kernel-names)
    elseif(ARG_MACHINE_HIVE AND WIN32)
        set(lock RESOURCE_LOCK windows-machine-hive)
    elseif(ARG_DESKTOP_INPUT AND WIN32)
        set(lock RESOURCE_LOCK windows-desktop-input)
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} ${lock})
endfunction()
