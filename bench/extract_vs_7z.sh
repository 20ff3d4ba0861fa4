#!/usr/bin/env bash
# Wall time of the archive layer extracting a password-protected package into
# memory (read the archive, one pass of the 7-Zip program, every item into a
# string) against the 7-Zip program extracting the same package into a
# folder, side by side in one hyperfine run.
#
#   bench/extract_vs_7z.sh [-r RUNS] [-s MB] [-n ITEMS] [TOOL]
#
# TOOL defaults to build/bench/archive_extract (configure with
# -DRENOVAL_BENCH=ON, build the target archive_extract). The package has
# ITEMS items (default 20) of MB megabytes in all (default 100), half text
# that compresses and half random bytes, with encrypted headers. Prints
# hyperfine's table and, last, the ratio of the mean wall times (archive
# layer / 7-Zip).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10
megabytes=100
items=20
while getopts "r:s:n:" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    s) megabytes=$OPTARG ;;
    n) items=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
tool=$(realpath "${1:-build/bench/archive_extract}")
[ -x "$tool" ] || { echo "extract_vs_7z: build archive_extract first (-DRENOVAL_BENCH=ON)" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "extract_vs_7z: hyperfine is not installed" >&2; exit 2; }
sevenzip=$(command -v 7zz || command -v 7z) || { echo "extract_vs_7z: no 7-Zip program" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/extract-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT

# The package: each item half base64 text, half random bytes.
mkdir "$dir/src"
item_bytes=$((megabytes * 1024 * 1024 / items))
for i in $(seq 1 "$items"); do
  {
    head -c $((item_bytes / 2 * 3 / 4)) /dev/urandom | base64 -w 0 | fold -w 76
    head -c $((item_bytes - item_bytes / 2)) /dev/urandom
  } > "$dir/src/ITEM$i.EXE"
done
password=bench-$RANDOM$RANDOM
printf '%s\n' "$password" > "$dir/password"
(cd "$dir/src" && "$sevenzip" a -t7z -bso0 -bsp0 -mhe=on "-p$password" ../package.7z . >/dev/null)
rm -rf "$dir/src"

hyperfine --warmup 1 --runs "$runs" --export-json "$dir/result.json" \
  -n "archive layer" "$tool $sevenzip $dir/package.7z $dir/password" \
  -n "7-Zip to a folder" "rm -rf $dir/out && $sevenzip x -y -bso0 -bsp0 -p$password -o$dir/out $dir/package.7z"

python3 - "$dir/result.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print("ratio %.2f" % (r[0]["mean"] / r[1]["mean"]))
PY
