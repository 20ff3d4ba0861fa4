#!/usr/bin/env bash
# Loading speed of `vxsql list` on the generated script of parser_bench with
# bodies (each table block followed by its procedure, trigger and view
# bodies, about 4.8 KB a block), at three sizes, with hyperfine; then the
# peak memory of each size from /usr/bin/time. Prints MB/s from the mean wall
# time, the CPU time (user + system) and the peak memory as a multiple of
# the script's size, and the load average before and after (the CPU time is
# the steadier figure on a busy machine).
#
#   bench/load_speed.sh [-r RUNS] [-b "BLOCKS ..."] [BUILD_DIR]
#
# BUILD_DIR defaults to build (configured with -DRENOVAL_BENCH=ON, which
# builds gen_bench_script). The default sizes are 1500, 3000 and 6000 blocks
# (about 7, 14 and 29 MB); loading twice the blocks should take about twice
# the time.
#
# Figures on the development machine (2 shared cores, RelWithDebInfo):
#   see bench/README.md
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
blocks="1500 3000 6000"
while getopts "r:b:" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    b) blocks=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=$(realpath "${1:-build}")
vxsql=$build/tools/vxsql/vxsql
gen=$build/bench/gen_bench_script
for p in "$vxsql" "$gen"; do
  [ -x "$p" ] || { echo "load_speed: build $(basename "$p") first (-DRENOVAL_BENCH=ON)" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "load_speed: hyperfine is not installed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "load_speed: /usr/bin/time is not installed" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/load-speed-XXXXXX")
trap 'rm -rf "$dir"' EXIT

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%8s %9s %9s %9s %9s %10s %7s\n" blocks MB wall_s MB/s cpu_s peak_MB peak/x
for n in $blocks; do
  script=$dir/script_$n.sql
  "$gen" "$n" bodies > "$script"
  bytes=$(stat -c %s "$script")
  hyperfine -N -w 1 -r "$runs" --style none --export-json "$dir/h_$n.json" \
    "$vxsql list $script" > /dev/null
  peak_kb=$(/usr/bin/time -f %M "$vxsql" list "$script" 2>&1 > /dev/null | tail -1)
  python3 - "$dir/h_$n.json" "$bytes" "$peak_kb" "$n" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
mb = int(sys.argv[2]) / 1e6
peak = int(sys.argv[3]) / 1e3
cpu = r["user"] + r["system"]
print("%8s %9.1f %9.3f %9.1f %9.3f %10.1f %7.1f"
      % (sys.argv[4], mb, r["mean"], mb / r["mean"], cpu, peak, peak / mb))
PY
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
