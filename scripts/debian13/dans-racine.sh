#!/usr/bin/env bash
# Runs a command in a root made by scripts/debian13/racine.sh, as root, with a clean environment:
#   scripts/debian13/dans-racine.sh ROOT [FOLDER...] -- COMMAND [ARGUMENTS...]
# Each FOLDER (absolute) is seen inside at its own path; /tmp is a fresh folder of this run's.
# It runs in mount and PID namespaces of its own: whatever it mounts it unmounts, whatever the
# command leaves running ends with it (and the kernel drops the rest with the namespaces).
# Exits with the command's status.
set -uo pipefail
if [ "${1:-}" != --dans-espaces ]; then
  [ "$(id -u)" -eq 0 ] || { echo "dans-racine.sh runs as root (mounts, chroot)." >&2; exit 2; }
  exec unshare --mount --propagation private --pid --fork "$0" --dans-espaces "$@"
fi
shift
racine=${1:?usage: dans-racine.sh ROOT [FOLDER...] -- COMMAND}
shift
dossiers=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  dossiers+=("$1")
  shift
done
shift
[ $# -gt 0 ] || { echo "dans-racine.sh: no command" >&2; exit 2; }
temporaire=$(mktemp -d "$racine.tmp.XXXXXX")

demonter() {
  # PID 1 of the namespace: -1 reaches every other process in it, and nothing outside.
  kill -KILL -1 2>/dev/null
  sleep 0.2
  if mountpoint -q "$racine"; then
    umount -R "$racine" 2>/dev/null || umount -R -l "$racine"
  fi
  rm -rf --one-file-system "$temporaire"
}
trap demonter EXIT
# The root must be a mount point of its own, or namespaces made inside cannot change its
# propagation. /proc is this PID namespace's own; /sys and /dev follow the machine's one way
# only, so that unmounting them never reaches the machine's.
mount --bind "$racine" "$racine" && mount --make-private "$racine" &&
  mount -t proc proc "$racine/proc" &&
  mount --rbind /sys "$racine/sys" && mount --make-rslave "$racine/sys" &&
  mount --rbind /dev "$racine/dev" && mount --make-rslave "$racine/dev" &&
  mount --bind "$temporaire" "$racine/tmp" || exit 1
chmod 1777 "$racine/tmp"
for dossier in "${dossiers[@]}"; do
  mkdir -p "$racine$dossier" && mount --bind "$dossier" "$racine$dossier" || exit 1
done
# The root becomes the root of a mount namespace of the command's own (pivot_root), not only its
# root folder (chroot): a process that enters a namespace made inside (nsenter --mount) lands in
# that namespace's root, which must be this one.
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private sh -c '
  cd "$0" && mkdir -p .racine-precedente && pivot_root . .racine-precedente &&
    umount -l /.racine-precedente && rmdir /.racine-precedente && cd / &&
    exec /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
' "$racine" "$@"
