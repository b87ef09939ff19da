#!/usr/bin/env bash
# Makes the Debian 13 root of the test command's Debian 13 stage in $1, or keeps it when it is
# already complete: debootstrap from this machine's own Debian mirror (read from its apt
# configuration, never written down here), then the packages of scripts/debian13/paquets.
# A root is complete once its marker holds the checksum of that list. A root whose debootstrap
# did not finish is remade; one whose list changed gets the list installed again.
# Runs as root, in a mount namespace of its own so that nothing debootstrap mounts outlives it.
set -euo pipefail
ici=$(cd "$(dirname "$0")" && pwd)
cible=${1:?usage: racine.sh ROOT}
liste="$ici/paquets"
marque="$cible/.racine-complete"
base="$cible/.racine-base"
empreinte=$(sha256sum <"$liste" | cut -d' ' -f1)

if [ -f "$marque" ] && [ "$(cat "$marque")" = "$empreinte" ]; then
  echo "Debian 13 root: $cible (kept)"
  exit 0
fi

if [ ! -f "$base" ]; then
  # The machine's mirrors: the addresses its apt reads for its own release and for its security
  # updates, so that the root reaches no other host.
  version=$(. /etc/os-release && echo "$VERSION_CODENAME")
  adresse_de() {
    # shellcheck disable=SC2016 # apt's own format fields, not the shell's
    apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' |
      awk -v suite="$1" '$1 == suite { print $2; exit }'
  }
  miroir=$(adresse_de "$version")
  miroir_securite=$(adresse_de "$version-security")
  if [ -z "$miroir" ]; then
    echo "No Debian mirror for $version in this machine's apt configuration." >&2
    exit 1
  fi

  # A mirror that fails once (a dropped connection, a file fetched mid-update) is tried again.
  for essai in 1 2 3; do
    rm -rf --one-file-system "$cible"
    mkdir -p "$cible"
    if unshare --mount --propagation private \
      debootstrap --variant=minbase trixie "$cible" "$miroir" >"$cible.debootstrap.log" 2>&1; then
      break
    fi
    tail -20 "$cible.debootstrap.log" >&2
    [ "$essai" -lt 3 ] || exit 1
    echo "debootstrap failed (attempt $essai of 3); trying again in 10 s" >&2
    sleep 10
  done
  rm -f "$cible.debootstrap.log"

  {
    printf 'Types: deb\nURIs: %s\nSuites: trixie trixie-updates\nComponents: main\n' "$miroir"
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    if [ -n "$miroir_securite" ]; then
      printf '\nTypes: deb\nURIs: %s\nSuites: trixie-security\nComponents: main\n' "$miroir_securite"
      printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    fi
  } >"$cible/etc/apt/sources.list.d/debian.sources"
  rm -f "$cible/etc/apt/sources.list"
  # Services (Kamailio) only ever run in the tests' namespaces: no package starts one here.
  printf '#!/bin/sh\nexit 101\n' >"$cible/usr/sbin/policy-rc.d"
  chmod 755 "$cible/usr/sbin/policy-rc.d"
  touch "$base"
fi

mapfile -t paquets < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$liste")
# apt needs /proc and the host's name resolution; a mount namespace of its own keeps /proc's
# mount from outliving the install.
cp /etc/resolv.conf "$cible/etc/resolv.conf"
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private sh -c '
  mount -t proc proc "$0/proc" &&
    chroot "$0" env DEBIAN_FRONTEND=noninteractive sh -c "apt-get update -qq && apt-get install -y -qq \"\$@\"" sh "$@"
' "$cible" "${paquets[@]}" >"$cible.apt.log" 2>&1 || {
  tail -30 "$cible.apt.log" >&2
  exit 1
}
rm -f "$cible.apt.log"
echo "$empreinte" >"$marque"
echo "Debian 13 root: $cible (packages installed)"
