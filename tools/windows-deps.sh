#!/usr/bin/env bash
# Builds the libraries of the Windows build with MinGW-w64 from Debian's source packages
# (zlib comes from libz-mingw-w64-dev) and installs them, static, into one prefix:
#   ${TAZU_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tazu-windows-deps}/<key>
# The key hashes the source versions, the toolchain's versions and this script, so a
# prefix that exists with its ".complete" mark is reused as it is. Prints the prefix
# as its last line. The sources come through a private apt state (its own deb-src
# list and lists folder), so the system's apt configuration is left untouched.
# TAZU_JOBS sets the parallel build jobs (default 6).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TAZU_JOBS:-6}
cache=${TAZU_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tazu-windows-deps}
triple=x86_64-w64-mingw32
log() { printf 'windows-deps: %s\n' "$*" >&2; }

# The sources and the private apt state stay in this cache (tools/deb-source.sh).
export TAZU_DEB_SOURCES_CACHE=${TAZU_DEB_SOURCES_CACHE:-$cache}
. "$here/tools/deb-source.sh"
release=$deb_release

sources=(libpng1.6 libjpeg-turbo libwebp giflib freetype openssl nghttp2 curl cpp-httplib)
declare -A version
for s in "${sources[@]}"; do
    version[$s]=$(deb_source_version "$s") || exit 1
done

pkgver() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
key_text=$(
    for s in "${sources[@]}"; do echo "$s ${version[$s]}"; done
    echo "googletest $(pkgver googletest)"
    echo "nlohmann-json $(pkgver nlohmann-json3-dev)"
    echo "zlib $(pkgver libz-mingw-w64-dev)"
    echo "gcc $(pkgver g++-mingw-w64-x86-64-posix)"
    echo "crt $(pkgver mingw-w64-x86-64-dev)"
    sha256sum "$here/tools/windows-deps.sh" "$here/tools/deb-source.sh" "$here/cmake/mingw-w64.cmake" | cut -d' ' -f1
)
key=$(printf '%s\n' "$key_text" | sha256sum | cut -c1-16)
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
    log "reusing $prefix"
    echo "$prefix"
    exit 0
fi

# Each library marks its step done in the prefix, so a run that stopped half-way goes on
# where it ended (the key names this very script, so the steps before are the same).
log "building into $prefix"
mkdir -p "$prefix"
work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rc=$?; if [ $rc -eq 0 ]; then rm -rf "$work"; else log "failed ($rc); the build folders are kept in $work"; fi' EXIT

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/} CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_TOOLCHAIN_FILE=$here/cmake/mingw-w64.cmake"
    "-DTAZU_WINDOWS_DEPS=$prefix" "-DCMAKE_INSTALL_PREFIX=$prefix" "-DCMAKE_INSTALL_LIBDIR=$prefix/lib"
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "${launcher[@]}")
export TAZU_WINDOWS_DEPS=$prefix

# fetch NAME: unpacks the source package into $work/NAME; the downloads are kept in the cache.
fetch() {
    local got
    got=$(deb_source_unpack "$1" "${version[$1]}" "$work/$1") || return 1
    echo "$1 $got" >>"$prefix/versions.txt"
}
pending() { [ ! -f "$prefix/.done-$1" ] && log "$1"; }
done_step() { touch "$prefix/.done-$1"; }

cmake_build() { # SOURCE_DIR [cmake options...]
    local src=$1 bld=$work/build-$(basename "$1")
    shift
    cmake -S "$src" -B "$bld" "${cmake_common[@]}" "$@" >"$bld.log" 2>&1 || { tail -40 "$bld.log" >&2; return 1; }
    cmake --build "$bld" -j "$jobs" >>"$bld.log" 2>&1 || { tail -40 "$bld.log" >&2; return 1; }
    cmake --install "$bld" >>"$bld.log" 2>&1 || { tail -40 "$bld.log" >&2; return 1; }
}

# zlib: the MinGW package's static library, copied so the prefix is complete on its own.
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$prefix/licenses"
zlib_opts=("-DZLIB_INCLUDE_DIR=$prefix/include" "-DZLIB_LIBRARY=$prefix/lib/libz.a")
openssl_opts=("-DOPENSSL_ROOT_DIR=$prefix" -DOPENSSL_USE_STATIC_LIBS=TRUE)
if pending zlib; then
cp /usr/$triple/include/zlib.h /usr/$triple/include/zconf.h "$prefix/include/"
cp /usr/$triple/lib/libz.a "$prefix/lib/"
cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library
Version: $(pkgver libz-mingw-w64-dev)
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licenses/zlib.txt"
done_step zlib
fi

if pending libpng; then
fetch libpng1.6
cmake_build "$work/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF "${zlib_opts[@]}"
cp "$work/libpng1.6/LICENSE" "$prefix/licenses/libpng.txt"
done_step libpng
fi

if pending libjpeg-turbo; then
fetch libjpeg-turbo
cmake_build "$work/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# JUCE's JPEG loader includes the private header and declares boolean in its own
# namespace; the Windows jconfig.h skips that typedef once rpcndr.h defined it. The
# typedef is made unconditional (the same unsigned char as rpcndr.h's, the type the
# library was built with).
cp "$work/libjpeg-turbo/jpegint.h" "$prefix/include/"
sed -i '/#ifndef __RPCNDR_H__/,/#endif/{/#ifndef __RPCNDR_H__/d;/#endif/d}' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"
cp "$work/libjpeg-turbo/LICENSE.md" "$prefix/licenses/libjpeg-turbo.md"
done_step libjpeg-turbo
fi

if pending libwebp; then
fetch libwebp
cmake_build "$work/libwebp" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_USE_THREAD=ON
cp "$work/libwebp/COPYING" "$prefix/licenses/libwebp.txt"
done_step libwebp
fi

if pending giflib; then
fetch giflib
(
    cd "$work/giflib"
    objs=()
    for c in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
        ${launcher:+ccache} $triple-gcc-posix -O2 -c "$c.c" -o "$c.o"
        objs+=("$c.o")
    done
    $triple-ar rcs "$prefix/lib/libgif.a" "${objs[@]}"
    cp gif_lib.h "$prefix/include/"
    cp COPYING "$prefix/licenses/giflib.txt"
)
done_step giflib
fi

if pending freetype; then
fetch freetype
cmake_build "$work/freetype" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON "${zlib_opts[@]}"
cp "$work/freetype/LICENSE.TXT" "$prefix/licenses/freetype.txt"
cp "$work/freetype/docs/FTL.TXT" "$prefix/licenses/freetype-FTL.txt"
done_step freetype
fi

if pending openssl; then
fetch openssl
(
    cd "$work/openssl"
    cc=$triple-gcc-posix
    command -v ccache >/dev/null && cc="ccache $cc"
    ./Configure mingw64 no-shared no-tests "--prefix=$prefix" --libdir=lib \
        "CC=$cc" "AR=$triple-ar" "RANLIB=$triple-ranlib" "RC=$triple-windres" >"$work/openssl.log" 2>&1 \
        || { tail -40 "$work/openssl.log" >&2; exit 1; }
    make -j "$jobs" build_libs >>"$work/openssl.log" 2>&1 || { tail -40 "$work/openssl.log" >&2; exit 1; }
    make install_dev >>"$work/openssl.log" 2>&1 || { tail -40 "$work/openssl.log" >&2; exit 1; }
    cp LICENSE.txt "$prefix/licenses/openssl.txt"
)
done_step openssl
fi

if pending nghttp2; then
fetch nghttp2
# With both clock_gettime (winpthreads) and GetTickCount64 found, its time source refers to
# a function it did not define: it is told to use GetTickCount64 alone.
cmake_build "$work/nghttp2" -DENABLE_LIB_ONLY=ON -DENABLE_STATIC_LIB=ON -DENABLE_SHARED_LIB=OFF \
    -DENABLE_DOC=OFF -DWITH_LIBXML2=OFF -DWITH_JEMALLOC=OFF -DHAVE_CLOCK_GETTIME=0
cp "$work/nghttp2/COPYING" "$prefix/licenses/nghttp2.txt"
done_step nghttp2
fi

if pending curl; then
fetch curl
# curl.exe is built too: the benchmark compares the program's downloads with it.
cmake_build "$work/curl" -DBUILD_CURL_EXE=ON -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DCURL_USE_OPENSSL=ON -DCURL_USE_SCHANNEL=OFF -DUSE_NGHTTP2=ON -DCURL_ZLIB=ON \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DUSE_LIBIDN2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_PATH=none \
    -DCURL_CA_BUNDLE=none -DCMAKE_EXE_LINKER_FLAGS=-static -DCMAKE_C_FLAGS=-DNGHTTP2_STATICLIB \
    "-DNGHTTP2_INCLUDE_DIR=$prefix/include" "-DNGHTTP2_LIBRARY=$prefix/lib/libnghttp2.a" \
    "${openssl_opts[@]}" "${zlib_opts[@]}"
cp "$work/curl/COPYING" "$prefix/licenses/curl.txt"
done_step curl
fi

if pending googletest; then
cp -r /usr/src/googletest "$work/googletest"
cmake_build "$work/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
cp /usr/src/googletest/LICENSE "$prefix/licenses/googletest.txt" 2>/dev/null \
    || cp /usr/share/doc/googletest/copyright "$prefix/licenses/googletest.txt"
done_step googletest
fi

# The local content service, built into the Windows tests: cpp-httplib as the single
# header of its source (Debian's package ships it compiled, for Linux), and the
# header-only JSON library as Debian packages it.
if pending cpp-httplib; then
fetch cpp-httplib
cp "$work/cpp-httplib/httplib.h" "$prefix/include/"
cat >"$prefix/lib/pkgconfig/cpp-httplib.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib
Name: cpp-httplib
Description: A C++ HTTP/HTTPS server and client library (header only)
Version: ${version[cpp-httplib]}
Libs: -L\${libdir} -lssl -lcrypto -lz -lws2_32 -lcrypt32
Cflags: -I\${includedir} -DCPPHTTPLIB_OPENSSL_SUPPORT -DCPPHTTPLIB_ZLIB_SUPPORT
EOF
cp "$work/cpp-httplib/LICENSE" "$prefix/licenses/cpp-httplib.txt"
cp -r /usr/include/nlohmann "$prefix/include/nlohmann"
mkdir -p "$prefix/share/cmake"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/nlohmann_json"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$prefix/licenses/nlohmann-json.txt"
done_step cpp-httplib
fi

printf '%s\n' "$key_text" >"$prefix/key.txt"
touch "$prefix/.complete"
log "done: $prefix"
echo "$prefix"
