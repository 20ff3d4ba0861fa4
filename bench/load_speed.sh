#!/usr/bin/env bash
# Loading speed of `vxsql list` on the generated script of parser_bench with
# bodies (each table block followed by its procedure, trigger and view
# bodies, about 4.8 KB a block), at each size, with hyperfine, side by side
# in one run with `gzip -6` over the same file; then the peak memory of each
# size from /usr/bin/time. Prints MB/s from the mean wall time, the CPU time
# (user + system) of both programs and their ratio (vxsql over gzip), the
# peak memory as a multiple of the script's size, and the load average
# before and after (the CPU time is the steadier figure on a busy machine,
# and the ratio the one that compares across machines and moments).
#
#   bench/load_speed.sh [-r RUNS] [-b "BLOCKS ..."] [BUILD_DIR]
#
# BUILD_DIR defaults to build (configured with -DRENOVAL_BENCH=ON, which
# builds gen_bench_script). The default sizes are 2300 and 4600 blocks
# (about 11 and 22 MB). The last lines are `ratio X.XX`, the CPU ratio to
# gzip at the first size (target: 2.5 at most), and `doubling X.XX`, the
# CPU time of the second size over the first's (target: 2.1 at most).
#
# Figures on the development machine (2 shared cores, RelWithDebInfo):
#   see bench/README.md
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
blocks="2300 4600"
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
command -v gzip >/dev/null || { echo "load_speed: gzip is not installed" >&2; exit 2; }
printf "%8s %9s %9s %9s %9s %9s %8s %10s %7s\n" \
  blocks MB wall_s MB/s cpu_s gzip_cpu_s x_gzip peak_MB peak/x
for n in $blocks; do
  script=$dir/script_$n.sql
  "$gen" "$n" bodies > "$script"
  bytes=$(stat -c %s "$script")
  hyperfine -N -w 1 -r "$runs" --style none --export-json "$dir/h_$n.json" \
    "$vxsql list $script" "gzip -6 -c $script" > /dev/null
  peak_kb=$(/usr/bin/time -f %M "$vxsql" list "$script" 2>&1 > /dev/null | tail -1)
  python3 - "$dir/h_$n.json" "$bytes" "$peak_kb" "$n" "$dir/cpu" <<'PY'
import json, sys
vx, gz = json.load(open(sys.argv[1]))["results"][:2]
mb = int(sys.argv[2]) / 1e6
peak = int(sys.argv[3]) / 1e3
cpu = vx["user"] + vx["system"]
gzip_cpu = gz["user"] + gz["system"]
print("%8s %9.1f %9.3f %9.1f %9.3f %9.3f %8.2f %10.1f %7.1f"
      % (sys.argv[4], mb, vx["mean"], mb / vx["mean"], cpu, gzip_cpu, cpu / gzip_cpu,
         peak, peak / mb))
with open(sys.argv[5], "a") as f:
    f.write("%s %r %r\n" % (sys.argv[4], cpu, gzip_cpu))
PY
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$dir/cpu" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1])]
n0, cpu0, gz0 = int(rows[0][0]), float(rows[0][1]), float(rows[0][2])
print("ratio %.2f" % (cpu0 / gz0))
for n, cpu, _ in rows[1:]:
    if int(n) == 2 * n0:
        print("doubling %.2f" % (float(cpu) / cpu0))
PY
