#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need, then builds the
# program's static libcurl from Debian's source package (tools/static-curl.sh; cached).
# Arguments name further packages to install with them (the Windows build's).
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git openssl xxd dpkg-dev curl
    juce-modules-source libjuce-doc
    libcurl4-openssl-dev libssl-dev libwebp-dev libgif-dev libnghttp2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libcpp-httplib-dev nghttp2-server aria2
    nlohmann-json3-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libxcomposite-dev libasound2-dev libgtk-3-dev
    fonts-inter
    xvfb xauth x11-apps xdotool imagemagick
    util-linux
    pkexec
    libglib2.0-bin dbus-daemon
    rhash osslsigncode
    aria2
    jq linux-perf
    libpng-dev libjpeg-dev
    clang libclang-rt-14-dev
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

bash "$(dirname "$0")/static-curl.sh" >/dev/null
