#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what desktops read from it: the desktop
# entry (registered for tel: and callto:), the AppStream metadata and the themed icons.
set -euo pipefail
build=$1
prefixe=$(mktemp -d)
trap 'rm -rf "$prefixe"' EXIT
cmake --install "$build" --prefix "$prefixe" >/dev/null
entree=$(ls "$prefixe"/share/applications/*.desktop)
desktop-file-validate "$entree"
grep -qx 'MimeType=x-scheme-handler/tel;x-scheme-handler/callto;' "$entree"
appstreamcli validate --no-net --pedantic "$prefixe"/share/metainfo/*.metainfo.xml
test -x "$prefixe/bin/telephone-bureau"
# The self-update watcher, where each version of a per-user installation has it.
test -x "$prefixe/libexec/telephone-bureau-bascule"
for taille in 16 22 24 32 48 64 128 256; do
  test -s "$prefixe/share/icons/hicolor/${taille}x${taille}/apps/$(basename "$entree" .desktop).png"
done
echo "installation conforme"
