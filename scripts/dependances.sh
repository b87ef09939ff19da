#!/usr/bin/env bash
# Installs what the phone needs on Debian 12, by purpose: with no argument what building and
# running it needs (scripts/lancer.sh); with "tests", also what the tests need (scripts/tests.sh).
# Packages already present are skipped; nothing is downloaded when everything is there.
set -euo pipefail
case "${1:-}" in
  "" | tests) ;;
  *) echo "usage: $0 [tests]" >&2; exit 2 ;;
esac

paquets=(
  # build
  build-essential cmake ninja-build pkg-config git ca-certificates
  qt6-base-dev qt6-qpa-plugins qt6-webengine-dev libxcb1-dev libsodium-dev libicu-dev libpng-dev nlohmann-json3-dev
  # Qt's Wayland platform (a dependency of the package); xdg-open, the path by which the program
  # hands addresses to the desktop's default programs
  qt6-wayland xdg-utils
  # a run without a display: X server, session bus, GL
  xvfb xauth dbus libgl1-mesa-dri
)
paquets_tests=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-format clang-tidy-16
  # the scripts' linters (ESLint comes from npm: scripts/lint)
  shellcheck flake8
  # fuzzing (libFuzzer with clang)
  clang-16 libclang-rt-16-dev
  # the engine's certificate store, for the test CA
  libnss3-tools
  # end-to-end fixtures: test CA and servers, signatures, screenshots, input, window manager
  openssl minisign imagemagick xdotool x11-utils openbox python3 python3-pytest python3-dbus python3-gi
  iproute2 util-linux desktop-file-utils appstream
  # the end-to-end tests' Wayland compositor (sway, headless) and its screenshots (grim)
  sway grim
  # page tests in Debian's Chromium; real calls: the test operator (Kamailio over secure
  # WebSocket) and Chromium as the far end
  chromium kamailio kamailio-tls-modules kamailio-websocket-modules
  # releases: the apt repository's indexes and signature
  apt-utils gnupg
  # the Debian 13 stage of scripts/tests.sh: its root (scripts/debian13/)
  debootstrap
  # real desktop services in the end-to-end tests: Xfce's notification server and its panel,
  # whose notification area shows StatusNotifierItems, and GNOME's fallback notification server
  xfce4-notifyd xfce4-panel notification-daemon
  # focus-stealing prevention on X11: metacity, whose rule mutter inherited
  metacity
  # GNOME Shell headless in the end-to-end tests: gjs runs its notification server; the
  # AppIndicator extension is its tray; Xwayland for X11 programs there
  gnome-shell gjs gnome-shell-extension-appindicator xwayland
  # KDE Plasma headless in the end-to-end tests: KWin on Wayland, plasmashell (panel, tray,
  # notifications), Qt 5's Wayland platform for them, spectacle for screenshots, xhost to let
  # root into KWin's Xwayland
  kwin-wayland plasma-workspace plasma-desktop qtwayland5 kde-spectacle x11-xserver-utils
  # reading what they draw: the words on a screenshot
  tesseract-ocr tesseract-ocr-fra
  # during a call: a real sound server (its null sink, pactl to read the engine's streams) and
  # real MPRIS media players playing a generated tone; the desktop portal whose Inhibit keeps
  # the session awake, with its GTK backend
  pulseaudio pulseaudio-utils mpv mpv-mpris xdg-desktop-portal xdg-desktop-portal-gtk
  # a sleep nobody announced: the program's own wall clock moved ahead (libfaketime), never the
  # machine's
  faketime
)
if [ "${1:-}" = tests ]; then
  paquets+=("${paquets_tests[@]}")
fi
# dbus-x11 is deliberately absent: with DISPLAY set it lets a stray session bus autolaunch.

manquants=()
for p in "${paquets[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    manquants+=("$p")
  fi
done
# npm: the tests' page driver, linter and SIP library.
if [ "${1:-}" = tests ] && { ! command -v node >/dev/null || ! command -v npm >/dev/null; }; then
  manquants+=(nodejs npm)
fi

if ((${#manquants[@]})); then
  echo "Installing: ${manquants[*]}"
  sudo_si_besoin=()
  if [ "$(id -u)" -ne 0 ]; then sudo_si_besoin=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_si_besoin[@]}" apt-get update -qq
  # Kamailio only ever runs in the tests' and the demo's namespaces, started by them: its
  # package must not start it as a system service. A policy-rc.d that refuses every start
  # covers invoke-rc.d and deb-systemd-invoke during the install; an existing one is kept.
  politique=/usr/sbin/policy-rc.d
  if [ ! -e "$politique" ]; then
    printf '#!/bin/sh\n# Temporary, from scripts/dependances.sh\nexit 101\n' |
      "${sudo_si_besoin[@]}" tee "$politique" >/dev/null
    "${sudo_si_besoin[@]}" chmod 755 "$politique"
    trap '"${sudo_si_besoin[@]}" rm -f "$politique"' EXIT
  fi
  "${sudo_si_besoin[@]}" apt-get install -y -qq "${manquants[@]}" >/dev/null
  if [[ " ${manquants[*]} " == *" kamailio "* ]] && [ -d /run/systemd/system ]; then
    "${sudo_si_besoin[@]}" systemctl disable --now kamailio >/dev/null 2>&1 || true
  fi
fi
