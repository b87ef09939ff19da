# shellcheck shell=bash
# Sourced by the scripts, with $racine set to the repository: what several of them need, said once.

# The built phone: TELEPHONE_BUREAU names another build.
programme_construit="${racine:?set by the sourcing script}/build/plateforme/linux/telephone-bureau"

# Puts the program's absolute path in $programme, or stops with a hint when it is not built.
trouver_programme() {
  programme="${TELEPHONE_BUREAU:-$programme_construit}"
  if [ ! -x "$programme" ]; then
    echo "Program not found: $programme" >&2
    echo "Build it: cmake --preset programme && cmake --build build --target telephone-bureau" >&2
    exit 2
  fi
  case "$programme" in /*) ;; *) programme="$PWD/$programme" ;; esac
}

# Stops unless run as root; $1 says what needs it.
exiger_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "$1 run as root (private namespaces, mounts)." >&2
    exit 2
  fi
}

# Runs the command in private mount and network namespaces, where the harness mounts its own
# hosts file and CA store without touching the machine. Debian's interpreter is the one with
# python3-pytest, python3-dbus and python3-gi.
en_espace_prive() {
  echo "Running as root: the web engine's sandbox is disabled (QTWEBENGINE_DISABLE_SANDBOX=1)."
  export PYTHONDONTWRITEBYTECODE=1
  exec unshare --mount --net --fork "$@"
}

# Imports the repository's OpenPGP secret key, file $1, into a keyring of its own under the
# folder $2 (exported as GNUPGHOME): the user's keyring is neither read nor changed. Puts the
# key's fingerprint in $empreinte; stops when the file holds no secret key. The caller stops the
# keyring's agent when it ends (gpgconf --homedir "$2/gnupg" --kill all).
importer_cle_depot() {
  export GNUPGHOME=$2/gnupg
  mkdir -m 700 "$GNUPGHOME"
  gpg --batch --quiet --import "$1"
  empreinte=$(gpg --batch --with-colons --list-secret-keys | awk -F: '$1 == "fpr" { print $10; exit }')
  [ -n "$empreinte" ] || { echo "no secret key in $1" >&2; exit 2; }
}

# The fuzz targets a fuzz build defines, one per line.
cibles_fuzz() {
  ninja -C "$1" -t targets all | sed -n 's/^\(fuzz_[a-z_]*\): .*/\1/p' | sort -u
}

# Writes a JUnit report: ecrire_junit FILE SUITE FAILURES CASE... (each case a <testcase/>).
ecrire_junit() {
  local fichier=$1 suite=$2 echecs=$3
  shift 3
  [ -n "$fichier" ] || return 0
  { echo "<testsuite name=\"$suite\" tests=\"$#\" failures=\"$echecs\">"
    printf '%s\n' "$@"
    echo "</testsuite>"; } >"$fichier"
}
