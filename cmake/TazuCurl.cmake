# libcurl. On Linux the program links a static libcurl built from Debian's source package
# with only HTTP(S), HTTP/2, OpenSSL and zlib (tools/static-curl.sh, cached by version), so
# the distribution libcurl's tree of libraries is not loaded at start; TAZU_SYSTEM_CURL=ON
# links the distribution's shared libcurl instead. The Windows build finds curl in its
# prefix (tools/windows-deps.sh).
option(TAZU_SYSTEM_CURL "Link the distribution's shared libcurl instead of the static one" OFF)

set(TAZU_CURL_HTTP_ONLY OFF)
if(WIN32 OR TAZU_SYSTEM_CURL)
    find_package(CURL REQUIRED)
    return()
endif()

# The script answers at once (offline) when the prefix for the installed versions exists.
execute_process(
    COMMAND bash "${PROJECT_SOURCE_DIR}/tools/static-curl.sh"
    OUTPUT_VARIABLE tazu_curl_out
    RESULT_VARIABLE tazu_curl_rc)
string(STRIP "${tazu_curl_out}" tazu_curl_out)
string(REGEX REPLACE ".*\n" "" TAZU_CURL_PREFIX "${tazu_curl_out}")
if(NOT tazu_curl_rc EQUAL 0 OR NOT EXISTS "${TAZU_CURL_PREFIX}/.complete")
    message(FATAL_ERROR "tools/static-curl.sh failed (${tazu_curl_rc}); run tools/install-deps.sh, "
                        "or configure with -DTAZU_SYSTEM_CURL=ON for the distribution's libcurl")
endif()
# A new version of the script or of the libraries it builds on gets its own prefix.
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tools/static-curl.sh" "${PROJECT_SOURCE_DIR}/tools/deb-source.sh")
set(CURL_DIR "${TAZU_CURL_PREFIX}/lib/cmake/CURL" CACHE PATH "" FORCE)
find_package(CURL CONFIG REQUIRED PATHS "${TAZU_CURL_PREFIX}" NO_DEFAULT_PATH)
set(TAZU_CURL_HTTP_ONLY ON) # built with HTTP_ONLY
message(STATUS "Static libcurl: ${TAZU_CURL_PREFIX}")
