# Sourced by the scripts that build libraries from Debian's source packages
# (tools/windows-deps.sh, tools/static-curl.sh). The sources come through a private apt
# state (its own deb-src list and lists folder) under
#   ${TAZU_DEB_SOURCES_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tazu-deb-sources}
# so the system's apt configuration is left untouched; downloads are kept there too.
#   deb_source_version NAME [VERSION]   prints the version that would be fetched
#   deb_source_unpack NAME VERSION DIR  unpacks that version into DIR
# The caller sets log (a function printing to stderr) before sourcing.

deb_sources_cache=${TAZU_DEB_SOURCES_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tazu-deb-sources}
deb_apt_state=$deb_sources_cache/apt
deb_release=$(grep -h '^Suites:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1 | cut -d: -f2 | xargs || true)
deb_release=${deb_release%% *}
deb_release=${deb_release:-bookworm}
deb_apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$deb_apt_state/sources.list.d"
    -o "Dir::State::Lists=$deb_apt_state/lists" -o "Dir::Cache=$deb_apt_state/cache"
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root)

# The lists are made on first use and refreshed once a day at most (a failed refresh keeps
# the old lists when there are some).
deb_sources_ready=
deb_sources_prepare() {
    [ -n "$deb_sources_ready" ] && return 0
    mkdir -p "$deb_apt_state/sources.list.d" "$deb_apt_state/lists/partial" "$deb_apt_state/cache/archives/partial"
    cat >"$deb_apt_state/sources.list.d/deb-src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $deb_release $deb_release-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $deb_release-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    if [ -z "$(find "$deb_apt_state/lists" -maxdepth 1 -name '*Sources*' -mtime -1 2>/dev/null | head -1)" ]; then
        log "updating the source lists"
        if ! apt-get "${deb_apt_opts[@]}" update -q >&2; then
            [ -n "$(find "$deb_apt_state/lists" -maxdepth 1 -name '*Sources*' 2>/dev/null | head -1)" ] || return 1
            log "the source lists did not update; using the old ones"
        fi
    fi
    deb_sources_ready=1
}

# Without VERSION: the newest version in the lists. With it: that version when the lists
# have it, else the newest (logged).
deb_source_version() {
    local name=$1 want=${2:-} dsc v
    deb_sources_prepare || return 1
    if [ -n "$want" ]; then
        dsc=$(apt-get "${deb_apt_opts[@]}" source --print-uris "$name=$want" 2>/dev/null | grep -o "[^ ']*\.dsc " | head -1 || true)
        [ -n "$dsc" ] || log "$name $want is not in the source lists; taking the newest"
    fi
    [ -n "${dsc:-}" ] || dsc=$(apt-get "${deb_apt_opts[@]}" source --print-uris "$name" 2>/dev/null | grep -o "[^ ']*\.dsc " | head -1 || true)
    [ -n "$dsc" ] || { log "no source package $name"; return 1; }
    v=${dsc% }
    v=${v%.dsc}
    echo "${v#*_}"
}

# A version missing from its suite (the archive moved on since the lists were read)
# falls back to the release suite's.
deb_source_unpack() {
    local name=$1 version=$2 dir=$3 dl=$deb_sources_cache/sources/$1-$2
    deb_sources_prepare || return 1
    if ! ls "$dl"/*.dsc >/dev/null 2>&1; then
        mkdir -p "$dl"
        if ! (cd "$dl" && apt-get "${deb_apt_opts[@]}" source --download-only -q "$name=$version" >&2); then
            log "$name $version did not download; taking the $deb_release version"
            rm -rf "$dl" && mkdir -p "$dl"
            (cd "$dl" && apt-get "${deb_apt_opts[@]}" source --download-only -q "$name/$deb_release" >&2) || return 1
        fi
    fi
    dpkg-source --no-check -x "$(ls "$dl"/*.dsc | head -1)" "$dir" >/dev/null
    basename "$(ls "$dl"/*.dsc | head -1)" .dsc
}
