#!/usr/bin/env bash
# Builds libcurl from Debian's source package as a static library with only what the
# program uses (HTTP and HTTPS, HTTP/2 through nghttp2, OpenSSL, zlib), so the program
# does not load the distribution libcurl's other libraries (GnuTLS, Kerberos, LDAP, SSH,
# RTMP, ...) at every start. Installs it into
#   ${TAZU_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tazu-deps}/curl-<key>
# and prints that prefix as its last line. The key hashes the version of the installed
# libcurl4-openssl-dev (the same source version is built), the versions of the libraries
# it links (OpenSSL, nghttp2, zlib) and of gcc, and this script; a prefix with its
# ".complete" mark is reused without any network access. CMake runs this at configure
# time. TAZU_JOBS sets the parallel build jobs (default 6).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TAZU_JOBS:-6}
cache=${TAZU_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tazu-deps}
log() { printf 'static-curl: %s\n' "$*" >&2; }

pkgver() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
curl_version=$(dpkg-query -W -f='${source:Version}' libcurl4-openssl-dev 2>/dev/null || true)
[ -n "$curl_version" ] || { log "libcurl4-openssl-dev is not installed (tools/install-deps.sh)"; exit 1; }
key_text=$(
    echo "curl $curl_version"
    echo "openssl $(pkgver libssl-dev)"
    echo "nghttp2 $(pkgver libnghttp2-dev)"
    echo "zlib $(pkgver zlib1g-dev)"
    echo "gcc $(pkgver gcc)"
    sha256sum "$here/tools/static-curl.sh" "$here/tools/deb-source.sh" | cut -d' ' -f1
)
key=$(printf '%s\n' "$key_text" | sha256sum | cut -c1-16)
prefix=$cache/curl-$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# Two configure runs at once (several build folders) build it once.
mkdir -p "$cache"
exec 9>"$cache/curl.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

. "$here/tools/deb-source.sh"
log "building libcurl $curl_version into $prefix"
rm -rf "$prefix"
work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rc=$?; if [ $rc -eq 0 ]; then rm -rf "$work"; else log "failed ($rc); the build folder is kept in $work"; fi' EXIT

version=$(deb_source_version curl "$curl_version")
got=$(deb_source_unpack curl "$version" "$work/curl")

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/} CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The certificate store is Debian's, as in Debian's own OpenSSL build of libcurl; the
# threaded resolver keeps a name look-up from blocking a transfer's thread.
cmake -S "$work/curl" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_INSTALL_PREFIX=$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DPICKY_COMPILER=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DUSE_NGHTTP2=ON -DCURL_ZLIB=ON \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF -DUSE_LIBIDN2=OFF \
    -DCURL_USE_LIBPSL=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBRTMP=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DENABLE_UNIX_SOCKETS=OFF \
    -DENABLE_THREADED_RESOLVER=ON -DENABLE_ARES=OFF \
    -DCURL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt -DCURL_CA_PATH=/etc/ssl/certs \
    "${launcher[@]}" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; exit 1; }
cmake --build "$work/build" -j "$jobs" >>"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >>"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; exit 1; }
mkdir -p "$prefix/licenses"
cp "$work/curl/COPYING" "$prefix/licenses/curl.txt"
echo "$got" >"$prefix/version.txt"
printf '%s\n' "$key_text" >"$prefix/key.txt"
touch "$prefix/.complete"
log "done: $prefix"
echo "$prefix"
