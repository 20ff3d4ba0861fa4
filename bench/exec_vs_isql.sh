#!/usr/bin/env bash
# Wall time of `vxsql run` against isql-fb on the same generated DDL script,
# each creating and filling a fresh embedded database, side by side in one
# hyperfine run. Both commit every definition statement.
#
#   bench/exec_vs_isql.sh [-n STATEMENTS] [-r RUNS] [-d DIR] [VXSQL]
#
# VXSQL defaults to build/tools/vxsql/vxsql. DIR is where the databases go
# (default a new folder under $TMPDIR or /tmp): a disk folder measures the
# usual case, where every commit waits for the disk; /dev/shm leaves only the
# work of the two programs. Prints hyperfine's table and the ratio of the
# mean wall times (vxsql / isql-fb).
set -euo pipefail
cd "$(dirname "$0")/.."

statements=3000
runs=5
dir=
while getopts "n:r:d:" opt; do
  case $opt in
    n) statements=$OPTARG ;;
    r) runs=$OPTARG ;;
    d) dir=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
vxsql=$(realpath "${1:-build/tools/vxsql/vxsql}")
[ -x "$vxsql" ] || { echo "exec_vs_isql: build vxsql first (scripts/test)" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "exec_vs_isql: hyperfine is not installed" >&2; exit 2; }
command -v isql-fb >/dev/null || { echo "exec_vs_isql: isql-fb is not installed" >&2; exit 2; }

own_dir=
if [ -z "$dir" ]; then
  dir=$(mktemp -d "${TMPDIR:-/tmp}/exec-bench-XXXXXX")
  own_dir=1
fi
mkdir -p "$dir"
cleanup() {
  rm -f "$dir/isql.fdb" "$dir/vxsql.fdb" "$dir/script.sql" "$dir/result.json"
  [ -z "$own_dir" ] || rmdir "$dir" 2>/dev/null || true
}
trap cleanup EXIT

if [ -z "${FIREBIRD_LOCK:-}" ]; then
  export FIREBIRD_LOCK=/tmp/renoval-fb-lock-$(id -u)
  mkdir -p "$FIREBIRD_LOCK"
fi
export ISC_USER=SYSDBA

# The script: CREATE DATABASE, then groups of six definitions (domain,
# table, index, generator, exception, added column) up to the count.
script=$dir/script.sql
{
  echo "SET SQL DIALECT 3;"
  echo "CREATE DATABASE '$dir/isql.fdb' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251;"
  n=0
  i=0
  while [ "$n" -lt "$statements" ]; do
    case $((n % 6)) in
      0) echo "CREATE DOMAIN D_$i AS VARCHAR(40) DEFAULT 'x' NOT NULL;" ;;
      1) echo "CREATE TABLE T_$i (ID INTEGER NOT NULL PRIMARY KEY, NAME D_$i, AMOUNT NUMERIC(15,2), CREATED TIMESTAMP);" ;;
      2) echo "CREATE INDEX T_${i}_NAME ON T_$i (NAME);" ;;
      3) echo "CREATE GENERATOR G_$i;" ;;
      4) echo "CREATE EXCEPTION E_$i 'Error $i';" ;;
      5)
        echo "ALTER TABLE T_$i ADD NOTE VARCHAR(100);"
        i=$((i + 1))
        ;;
    esac
    n=$((n + 1))
  done
} >"$script"

# vxsql creates the database named on its command line, isql-fb the one the
# script names.
hyperfine --runs "$runs" --warmup 1 --export-json "$dir/result.json" \
  --prepare "rm -f '$dir/isql.fdb' '$dir/vxsql.fdb'" \
  -n isql-fb "isql-fb -q -bail -i '$script'" \
  -n "vxsql run" "'$vxsql' run '$script' --database '$dir/vxsql.fdb' --quiet --break-on-error"

python3 - "$dir/result.json" "$statements" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
isql, vx = results["isql-fb"], results["vxsql run"]
print(f"{sys.argv[2]} statements: isql-fb {isql['mean']:.3f} s, vxsql run {vx['mean']:.3f} s, "
      f"ratio vxsql/isql-fb = {vx['mean'] / isql['mean']:.3f}")
PY
