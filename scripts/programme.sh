# Sourced by the scripts that run the built phone, with $racine set: puts its absolute path in
# $programme (TELEPHONE_BUREAU names another build), or stops with a hint when it is not built.
programme="${TELEPHONE_BUREAU:-$racine/build/plateforme/linux/telephone-bureau}"
if [ ! -x "$programme" ]; then
  echo "Program not found: $programme" >&2
  echo "Build it: cmake -S . -B build -G Ninja && ninja -C build telephone-bureau" >&2
  exit 2
fi
case "$programme" in /*) ;; *) programme="$PWD/$programme" ;; esac
