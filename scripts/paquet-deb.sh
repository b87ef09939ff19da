#!/usr/bin/env bash
# Builds the program and its update watcher in BUILD and packs the .deb there, for the Debian
# release this runs on (its libraries, its repository suite):
#   scripts/paquet-deb.sh BUILD CMAKE_ARGUMENTS...
# scripts/publier.sh runs it on this machine and in the Debian 13 root.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construction=${1:?usage: paquet-deb.sh BUILD CMAKE_ARGUMENTS...}
shift
lanceur=()
if command -v ccache >/dev/null; then lanceur=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# The build mode is the publication preset's (CMakePresets.json), in BUILD.
cmake --preset publication -S "$racine" -B "$construction" "${lanceur[@]}" "$@" >/dev/null
cmake --build "$construction" -j2 --target telephone-bureau telephone-bureau-bascule
rm -f "$construction"/telephone-bureau_*.deb
(cd "$construction" && cpack -G DEB >/dev/null)
