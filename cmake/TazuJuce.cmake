# JUCE is compiled once, here; every layer, the application and the tests link
# this one build, so all JUCE_* settings live in this file.
add_library(tazu_juce STATIC)
target_link_libraries(tazu_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_lto_flags)
# Debian's JUCE decodes PNG and JPEG with the system libraries (on Windows, the static
# ones tools/windows-deps.sh builds).
if(WIN32)
    find_package(ZLIB REQUIRED)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    target_link_libraries(tazu_juce PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB)
else()
    target_link_libraries(tazu_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

target_compile_definitions(tazu_juce
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_USE_XRANDR=1
        JUCE_USE_XINERAMA=1
        JUCE_USE_XCURSOR=1
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    INTERFACE
        $<TARGET_PROPERTY:tazu_juce,COMPILE_DEFINITIONS>)

# SYSTEM: warnings inside JUCE's headers are not the project's to fix.
target_include_directories(tazu_juce SYSTEM
    INTERFACE
        $<TARGET_PROPERTY:tazu_juce,INCLUDE_DIRECTORIES>)

set_target_properties(tazu_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE opens the X libraries itself and closes them at shutdown, which leaves the leak
# reports of their process-lifetime allocations without module names. Sanitizer builds
# link them at start-up too, so they stay loaded and the suppressions can name them.
if(TAZU_SANITIZE OR TAZU_BUILD_FUZZERS)
    target_link_options(tazu_juce INTERFACE
        "LINKER:--push-state,--no-as-needed" -lX11 -lXext -lXrandr -lXinerama -lXcursor "LINKER:--pop-state")
endif()
