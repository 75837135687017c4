#!/usr/bin/env bash
# The Windows build, cross-compiled on Debian: installs MinGW-w64, Wine and the tools,
# builds the libraries (tools/windows-deps.sh, cached), cross-builds the program, its
# tests and the fake Windows installers with cmake/mingw-w64.cmake into
# ${TAZU_WINDOWS_BUILD_DIR:-build-windows}, and packs the program with its licence texts
# into <build>/TazuDorvo-<version>-windows-x64.zip. TAZU_JOBS sets the parallel jobs (6).
set -euo pipefail
cd "$(dirname "$0")/.."

# The cross toolchain, Wine and the signing and packing tools, beside the Linux build's.
bash tools/install-deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev wine64 wine xvfb xauth \
    osslsigncode zip dpkg-dev

jobs=${TAZU_JOBS:-6}
export TAZU_JOBS=$jobs
deps=$(bash tools/windows-deps.sh | tail -1)
export TAZU_WINDOWS_DEPS=$deps
build=${TAZU_WINDOWS_BUILD_DIR:-build-windows}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAZU_BUILD_TESTS=ON -DTAZU_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DTAZU_WINDOWS_DEPS="$deps" \
    -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep -m1 /JUCEConfig.cmake)")"
# The program, its zip, the fake installer and every test program ported to Windows
# (each of them runs under Wine through tools/run-windows-tests.sh).
targets=(tazu_dorvo tazu_windows_zip tazu-fake-installer tazu_core_tests tazu_windows_platform_tests
    tazu_network_tests tazu_network_scale_tests tazu_crash_child tazu_tls_probe
    tazu_products_records_tests tazu_products_manager_tests tazu_products_service_tests
    tazu_metadata_tests tazu_welko_tests tazu_downloads_tests tazu_downloads_service_tests
    tazu_folder_jobs_tests tazu_update_jobs_tests tazu_operations_tests tazu_operations_service_tests
    tazu_plugin_host_helper tazu_ui_tests tazu_ui_scale_tests tazu_ui_window_tests tazu_ui_dialog_grid_tests)
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
echo "Windows build: $build (dependencies: $deps)"
