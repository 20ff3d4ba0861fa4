#!/usr/bin/env bash
# Parity of `vxsql run` with Firebird's isql-fb on the real-script corpus.
#
#   tests/parity/isql_parity.sh VXSQL [CORPUS_DIR]
#
# Each case runs its scripts with isql-fb into one fresh embedded database
# and with `vxsql run` into another, then extracts both with `isql-fb -x`
# and compares the metadata; for scripts with data, the rows of every user
# table are compared too. A script that names its database gets a path of
# the scratch folder in its place; isql-only commands (SHOW, EXIT) are left
# out of both runs. CORPUS_DIR defaults to tests/data/corpus.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
vxsql=$(realpath "${1:?usage: isql_parity.sh VXSQL [CORPUS_DIR]}")
corpus=${2:-$here/../data/corpus}
isql=${ISQL:-isql-fb}

command -v "$isql" >/dev/null || { echo "isql_parity: $isql not found" >&2; exit 2; }
[ -x "$vxsql" ] || { echo "isql_parity: $vxsql is not executable" >&2; exit 2; }

# The embedded engine keeps its lock files in a folder the user can write.
if [ -z "${FIREBIRD_LOCK:-}" ]; then
  export FIREBIRD_LOCK=/tmp/renoval-fb-lock-$(id -u)
  mkdir -p "$FIREBIRD_LOCK"
fi
export ISC_USER=SYSDBA
unset ISC_PASSWORD

# Every definition is committed and written through; a memory-backed
# folder keeps the run short.
base=${TMPDIR:-/tmp}
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
scratch=$(mktemp -d "$base/isql-parity-XXXXXX")
[ -n "${PARITY_KEEP:-}" ] || trap 'rm -rf "$scratch"' EXIT

# Cases: name, then the corpus scripts run one after another into the same
# database. A case whose first script has no CREATE DATABASE starts from an
# empty dialect 3 database.
cases=(
  "empddl fb15_examples_empddl.sql"
  "employee fb15_examples_empddl.sql fb25_examples_empdml.sql"
  "metadata_dialect1 fb15_misc_metadata_dialect1.sql"
  "fbudf fb25_extlib_fbudf.sql"
  "msg_ddl fb25_msgs_msg_ddl.sql"
  "win1251_procedures qa_core_1291_win1251_db_script.sql"
)

# prepare SCRIPT DB OUT: the script with its database named DB and without
# the isql-only commands. isql-fb reads a script in dialect 3 unless it says
# otherwise, the engine in dialect 1: a script without SET SQL DIALECT gets
# isql's dialect written out at its start.
prepare() {
  if ! grep -qiE '^[[:space:]]*SET SQL DIALECT' "$1"; then
    echo "SET SQL DIALECT 3;" >"$3"
  else
    : >"$3"
  fi
  sed -E \
    -e "s|(CREATE DATABASE ')[^']*'|\1$2'|I" \
    -e '/^[[:space:]]*(SHOW|EXIT)([[:space:]]|;|$)/Id' \
    "$1" >>"$3"
}

# Metadata as isql-fb extracts it, without the lines that name the file.
# GRANTs are left out: the engine's parser files a script's grants in its
# model and makes no statement of them, so the engine never runs them.
extract() {
  "$isql" -x "$1" 2>&1 | sed -E \
    -e "/^(\/\* )?CREATE DATABASE /Id" \
    -e "/^\/\* Extract Database /d" \
    -e "/^GRANT /d" \
    -e "/^\/\* Grant (permissions|roles) for this database \*\/$/d" |
    cat -s | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

# Rows of every user table, table by table (one isql-fb run for all).
rows() {
  local tables t
  tables=$(printf "set heading off;\nselect trim(rdb\$relation_name) from rdb\$relations where rdb\$system_flag = 0 and rdb\$view_blr is null order by 1;\n" |
    "$isql" -q "$1" | sed '/^[[:space:]]*$/d') || true
  for t in $tables; do
    printf "select '== %s' from rdb\$database;\nselect * from %s order by 1;\n" "$t" "$t"
  done | "$isql" -q "$1" 2>&1 || true
}

has_create() {
  grep -qiE "^[[:space:]]*CREATE DATABASE" "$1"
}

failed=0
passed=0
for entry in "${cases[@]}"; do
  read -r name scripts <<<"$entry"
  dir=$scratch/$name
  mkdir -p "$dir"
  ok=1
  for side in isql vxsql; do
    db=$dir/$side.fdb
    first=1
    for s in $scripts; do
      prepare "$corpus/$s" "$db" "$dir/$side-$s"
      if [ "$first" = 1 ] && ! has_create "$dir/$side-$s"; then
        if [ "$side" = isql ]; then
          printf "create database '%s';\n" "$db" | "$isql" -q >"$dir/$side-create.log" 2>&1 || ok=0
        fi
        create=--create
      else
        create=
      fi
      first=0
      # Scripts that name no path make their files in the scratch folder.
      if [ "$side" = isql ]; then
        if has_create "$dir/$side-$s"; then
          (cd "$dir" && "$isql" -q -bail -i "$dir/$side-$s") >"$dir/$side-$s.log" 2>&1 || ok=0
        else
          (cd "$dir" && "$isql" -q -bail -i "$dir/$side-$s" "$db") >"$dir/$side-$s.log" 2>&1 || ok=0
        fi
      else
        (cd "$dir" && "$vxsql" run "$dir/$side-$s" --database "$db" $create --quiet) \
          >"$dir/$side-$s.log" 2>&1 || ok=0
      fi
      if [ "$ok" = 0 ]; then
        echo "FAIL $name: $side did not run $s cleanly:"
        sed 's/^/    /' "$dir/$side-$s.log" | head -n 40
        break 2
      fi
    done
  done 2>&1 || true
  if [ "$ok" = 1 ]; then
    extract "$dir/isql.fdb" >"$dir/isql.meta"
    extract "$dir/vxsql.fdb" >"$dir/vxsql.meta"
    if ! diff -u "$dir/isql.meta" "$dir/vxsql.meta" >"$dir/meta.diff"; then
      echo "FAIL $name: the extracted metadata differs (isql-fb -, vxsql +):"
      head -n 60 "$dir/meta.diff" | sed 's/^/    /'
      ok=0
    else
      rows "$dir/isql.fdb" >"$dir/isql.rows"
      rows "$dir/vxsql.fdb" >"$dir/vxsql.rows"
      if ! diff -u "$dir/isql.rows" "$dir/vxsql.rows" >"$dir/rows.diff"; then
        echo "FAIL $name: the table rows differ (isql-fb -, vxsql +):"
        head -n 60 "$dir/rows.diff" | sed 's/^/    /'
        ok=0
      fi
    fi
  fi
  if [ "$ok" = 1 ]; then
    echo "ok   $name ($(wc -l <"$dir/isql.meta") lines of metadata)"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
