#!/usr/bin/env bash
# Checks that two builds of vxsql print the same thing: `vxsql list` and
# `vxsql model` (text, --json, --dot) at three statement levels on every
# corpus script and on the bench script with bodies, standard output,
# standard error and exit status compared byte for byte. For changes that
# must not change what a load produces (speed and memory work).
#
#   bench/same_output.sh REFERENCE_BUILD_DIR NEW_BUILD_DIR [BLOCKS [SCRIPT ...]]
#
# BLOCKS (default 300) sizes the bench script; the bench script needs
# gen_bench_script in the new build (-DRENOVAL_BENCH=ON). Further SCRIPTs
# are compared as well.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: $0 REFERENCE_BUILD_DIR NEW_BUILD_DIR [BLOCKS [SCRIPT ...]]" >&2; exit 2; }
ref=$(realpath "$1")/tools/vxsql/vxsql
new=$(realpath "$2")/tools/vxsql/vxsql
gen=$(realpath "$2")/bench/gen_bench_script
blocks=${3:-300}
shift $(($# < 3 ? $# : 3))
for p in "$ref" "$new"; do
  [ -x "$p" ] || { echo "same_output: $p is not built" >&2; exit 2; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/same-output-XXXXXX")
trap 'rm -rf "$dir"' EXIT
scripts=(tests/data/corpus/*.sql "$@")
if [ -x "$gen" ]; then
  "$gen" "$blocks" bodies > "$dir/bench.sql"
  scripts+=("$dir/bench.sql")
fi

run() { # BINARY OUT_PREFIX ARGS...
  local bin=$1 out=$2
  shift 2
  set +e
  "$bin" "$@" > "$out.out" 2> "$out.err"
  echo $? > "$out.rc"
  set -e
}

compared=0
differ=0
for s in "${scripts[@]}"; do
  for level in st_FireBird_3x st_FireBird_2x st_InterBase_60; do
    for form in "list" "model" "model --json" "model --dot"; do
      # shellcheck disable=SC2086
      run "$ref" "$dir/a" $form --server-version "$level" "$s"
      # shellcheck disable=SC2086
      run "$new" "$dir/b" $form --server-version "$level" "$s"
      compared=$((compared + 1))
      for part in out err rc; do
        if ! cmp -s "$dir/a.$part" "$dir/b.$part"; then
          echo "differs: $form --server-version $level $(basename "$s") ($part)"
          differ=$((differ + 1))
          break
        fi
      done
    done
  done
done
echo "same_output: $compared comparisons, $differ differ"
[ "$differ" -eq 0 ]
