#!/usr/bin/env bash
# The URL parser's speed on realistic addresses, in one command: instructions per URL (parse, then
# serialise the href) counted by callgrind, and time per URL from Google Benchmark beside Node's
# built-in `new URL(line).href` over the same file. Prints the figures; asserts nothing.
# TELEPHONE_BUILD_URL names the build folder (configured here in Release when absent; an existing
# one keeps its settings, so measure in a Release build); the first argument
# names another file of URLs, one a line.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construction="${TELEPHONE_BUILD_URL:-$racine/build-bench-url}"
urls="${1:-$racine/tests/donnees/urls/realistic.txt}"

for outil in valgrind node python3; do
  if ! command -v "$outil" >/dev/null; then
    echo "$outil is missing: apt-get install $outil" >&2
    exit 2
  fi
done

if [ ! -f "$construction/CMakeCache.txt" ]; then
  cmake --preset bench-url -S "$racine" -B "$construction" >/dev/null
fi
nice -n 5 cmake --build "$construction" --target bench_url url_compteur -- -j2 >/dev/null

# Instructions: the driver once with parsing and once without; the difference, per line.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$construction/bench/url_compteur" \
    "$urls" "$1" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
avec=$(instructions analyser)
sans=$(instructions lire)
lignes=$(grep -c . "$urls")

# Times: medians of 10 repetitions for ours, of 50 rounds for Node.
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$construction/bench/bench_url" --benchmark_filter='BM_AnalyseEtSerialiseRealiste$' \
  --benchmark_repetitions=10 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$json" 2>/dev/null
nous=$(python3 -c '
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        facteur = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        print(b["real_time"] * facteur / int(sys.argv[2]))
' "$json" "$lignes")
node_ns=$(node "$racine/bench/url_node.js" "$urls" | python3 -c 'import json,sys; print(json.load(sys.stdin)["ns_par_url"])')

python3 - "$avec" "$sans" "$lignes" "$nous" "$node_ns" "$urls" <<'FIN'
import sys
avec, sans, lignes = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
nous, node = float(sys.argv[4]), float(sys.argv[5])
print(f"{lignes} URLs from {sys.argv[6]}: parse, then serialise the href")
print(f"{'':28}{'instructions/URL':>18}{'time/URL':>12}")
print(f"{'ours (logique::analyser_url)':28}{(avec - sans) / lignes:>18,.0f}{nous:>10.0f} ns")
print(f"{'Node ' + 'new URL(line).href':28}{'':>18}{node:>10.0f} ns")
print(f"ours / Node: x{nous / node:.2f} time; goal: at most 4,200 instructions/URL and faster than Node")
FIN
