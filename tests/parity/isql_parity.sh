#!/usr/bin/env bash
# Parity of `vxsql run` with Firebird's isql-fb on the real-script corpus.
#
#   tests/parity/isql_parity.sh VXSQL [CORPUS_DIR] [CASE...]
#
# Each case runs its scripts with isql-fb into one fresh embedded database
# and with `vxsql run` into another, then compares from both databases:
#   - everything `isql-fb -x` extracts (grants, roles, comments included);
#   - what `isql-fb -x` does not show: inactive indices, inactive triggers,
#     the current value of every sequence;
#   - the rows of every user table, ordered by all their columns (blobs by
#     content); computed columns are left out: their definitions are in the
#     extract, and a computed value may fail to evaluate (on both sides).
# A script that names its database gets a path of the scratch folder in its
# place. CORPUS_DIR defaults to tests/data/corpus; CASE names run only those
# cases. PARITY_KEEP=1 keeps the scratch folder and prints its path.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
vxsql=$(realpath "${1:?usage: isql_parity.sh VXSQL [CORPUS_DIR] [CASE...]}")
corpus=$(realpath "${2:-$here/../data/corpus}")
shift $(($# < 2 ? $# : 2))
only=("$@")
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
if [ -n "${PARITY_KEEP:-}" ]; then echo "scratch: $scratch"; else trap 'rm -rf "$scratch"' EXIT; fi

# How each corpus script is run. One case is one database: its scripts run
# one after another into it (empdml needs empddl's tables).
#   level    the server version vxsql reads the script for (--server-version)
#   dialect  SQL dialect of the connections (vxsql --dialect) and of the
#            database made for a script without CREATE DATABASE
#   charset  character set of both connections (isql-fb -ch, vxsql --charset)
#            and default character set of a database the harness makes; -
#            for none
#   expect   ok: both run every statement; errors: the script has statements
#            that fail on purpose, both runs go on after them and report them
#   scripts  comma-separated, in the order they run
cases=(
  # name               level dialect charset expect scripts
  "empddl               3x 3 -       ok     fb15_examples_empddl.sql"
  "employee             3x 3 -       ok     fb15_examples_empddl.sql,fb25_examples_empdml.sql"
  "metadata_dialect1    3x 1 -       ok     fb15_misc_metadata_dialect1.sql"
  "fbudf                3x 3 -       ok     fb25_extlib_fbudf.sql"
  "msg_ddl              3x 3 -       ok     fb25_msgs_msg_ddl.sql"
  "win1251_procedures   3x 3 -       ok     qa_core_1291_win1251_db_script.sql"
  "security3            3x 3 -       ok     fb30_dbs_security.sql"
  "recreate_views       3x 3 -       ok     qa_core_5381_recreate_views.sql"
  "tx_triggers          3x 3 -       ok     qa_core_5843_tx_triggers.sql"
  "big_package_utf8     3x 3 UTF8    errors qa_core_6068_big_package_utf8.sql"
  "win1251_big_proc     3x 3 WIN1251 ok     qa_core_6086_win1251_big_procedure.sql"
  "grants_to_routines   3x 3 -       ok     qa_gh_6866_grants_to_routines.sql"
  "all_ddl_kinds        3x 3 -       ok     qa_gh_7208_all_ddl_kinds.sql"
  "dblevel_triggers     3x 3 -       ok     qa_repl_dblevel_triggers_init.sql"
  "fb3_routines         3x 3 -       ok     fb3_routines.sql"
  "fb3_tables           3x 3 -       ok     fb3_tables.sql"
  "fb3_grants           3x 3 -       ok     fb3_grants.sql"
  "fb3_win1251          3x 3 WIN1251 ok     fb3_win1251_cyrillic.sql"
  "fb3_language         3x 3 -       ok     fb3_language.sql"
  "gtcs_shtest          3x 3 -       ok     qa_gtcs_shtest_ddl_and_data.sql"
  "read_consist         3x 3 -       ok     qa_read_consist_restart_ddl.sql"
  "drop_all             3x 3 -       ok     qa_gtcs_shtest_ddl_and_data.sql,qa_drop_all_db_objects.sql"
  "server_forms_2x      2x 3 -       ok     fb25_server_forms.sql"
  "server_forms         3x 3 -       ok     fb25_server_forms.sql"
  "cursor_fields        3x 3 -       ok     fb3_cursor_fields.sql"
  "external_routines    3x 3 -       errors fb3_external_routines.sql"
)

# Differences that cannot be closed, each with its reason: "case :: extended
# regular expression of the lines left out of both sides before they are
# compared :: why", or "case :: s/regex/replacement/ :: why" for a sed
# substitution made on both sides. Every run names them.
known=(
  "dblevel_triggers :: ^(DTS|ATT|TRN) :: the database triggers log the time, the attachment id and the transaction id, which differ between any two runs (isql-fb against isql-fb too); the rows, their order and every other column are compared"
  "fb3_routines :: ^LOGGED_AT :: the log rows take CURRENT_TIMESTAMP, which differs between any two runs; the rows, their order and every other column are compared"
  "gtcs_shtest :: s/\r$// :: the script is written with CR LF; isql-fb drops every CR it reads, so its string literals spanning lines store LF, while vxsql sends a CR LF script's own line breaks (README, isql comparison); only the CR at the end of a stored line is left out"
)

# Cases that wait for statement forms of the engine still being built: such a
# case still runs and its differences are shown, but it does not fail the
# test; once it passes the run says so and it belongs in no list.
# "case :: what it waits for".
pending=()

# Users live in the security database, which the embedded engine shares with
# every database and developer of the machine; the parity run must not change
# it. `isql-fb -x` extracts no users, so leaving the one-line CREATE / ALTER /
# DROP USER statements out of both runs hides nothing the comparison sees
# (grants to those users are kept: a grantee need not exist).
user_statement='^[[:space:]]*((create|alter|create[[:space:]]+or[[:space:]]+alter|drop)[[:space:]]+user)[[:space:]][^;]*;[[:space:]]*$'

# prepare SCRIPT DB OUT: the script with its database named DB and without
# the user statements.
prepare() {
  sed -E \
    -e "s|(CREATE DATABASE ')[^']*'|\1$2'|I" \
    -e "/$user_statement/Id" \
    "$1" >"$3"
}

has_create() {
  grep -qiE "^[[:space:]]*CREATE DATABASE" "$1"
}

# The isql-fb options of the case's character set.
charset_opts() {
  if [ "$1" != - ]; then echo "-ch $1"; fi
}

# Metadata as isql-fb extracts it, with the database's file name replaced.
extract() {
  local db=$1 cs=$2
  # shellcheck disable=SC2046
  "$isql" -x $(charset_opts "$cs") "$db" 2>&1 | sed -E \
    -e "s|'[^']*$(basename "$db")'|'DB'|g" \
    -e "s|^/\* Extract Database .*|/* Extract Database DB */|" |
    cat -s
}

# State that `isql-fb -x` leaves out, and the rows of every user table in a
# stable order. Blob ids name storage, not content: only the content is kept.
state() {
  local db=$1 cs=$2 opts queries
  opts=$(charset_opts "$cs")
  # The embedded engine lets one process at a time open a database: the
  # queries are made before they run.
  # shellcheck disable=SC2086
  queries=$("$isql" -q $opts "$db" 2>/dev/null <<'EOF' | sed -E 's/[[:space:]]+$//;/^$/d;/^WARNING: /d'
set sql dialect 3;
set heading off;
select 'select ''== sequence ' || trim(g.rdb$generator_name) || ''', gen_id("' ||
  trim(g.rdb$generator_name) || '", 0) from rdb$database;'
from rdb$generators g where coalesce(g.rdb$system_flag, 0) = 0 order by g.rdb$generator_name;
select 'select ''== table ' || trim(r.rdb$relation_name) || ''' from rdb$database;' ||
  ' select ' || coalesce((select cast(list(o.n, ', ') as varchar(8000)) from
     (select '"' || trim(rf.rdb$field_name) || '"' n from rdb$relation_fields rf
      join rdb$fields f on f.rdb$field_name = rf.rdb$field_source
      where rf.rdb$relation_name = r.rdb$relation_name and f.rdb$computed_blr is null
      order by rf.rdb$field_position) o), '*') ||
  ' from "' || trim(r.rdb$relation_name) || '"' ||
  coalesce(' order by ' || (select cast(list(o.n, ', ') as varchar(4000)) from
     (select '"' || trim(rf.rdb$field_name) || '"' n from rdb$relation_fields rf
      join rdb$fields f on f.rdb$field_name = rf.rdb$field_source
      where rf.rdb$relation_name = r.rdb$relation_name and f.rdb$field_type <> 261
        and f.rdb$dimensions is null and f.rdb$computed_blr is null
      order by rf.rdb$field_position) o), '') || ';'
from rdb$relations r
where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null
order by r.rdb$relation_name;
EOF
  ) || return 1
  # The queries go through a file: isql-fb reading its standard input drops
  # the bytes of names outside ASCII (a code page 1251 table name arrives as "").
  local file=$db.state.sql
  {
    echo "set sql dialect 3; set list on; set blob all;"
    cat <<'EOF'
select '== inactive indices' from rdb$database;
select trim(rdb$index_name) as idx from rdb$indices
  where coalesce(rdb$system_flag, 0) = 0 and rdb$index_inactive = 1 order by 1;
select '== inactive triggers' from rdb$database;
select trim(rdb$trigger_name) as trg from rdb$triggers
  where coalesce(rdb$system_flag, 0) = 0 and rdb$trigger_inactive = 1 order by 1;
EOF
    echo "$queries"
  } >"$file"
  # shellcheck disable=SC2086
  "$isql" -q $opts -i "$file" "$db" 2>&1 |
    sed -E 's/^([^[:space:]]+[[:space:]]+)[0-9a-f]+:[0-9a-f]+$/\1<blob>/' | cat -s
}

# run_side SIDE DIR CASE-FIELDS...: runs the case's scripts on one side;
# returns 1 when a run went otherwise than the case expects.
run_side() {
  local side=$1 dir=$2 level=$3 dialect=$4 cs=$5 expect=$6 scripts=$7
  local db=$dir/$side.fdb first=1 s prepared log rc opts create
  opts=$(charset_opts "$cs")
  for s in ${scripts//,/ }; do
    prepared=$dir/$side-$s
    log=$prepared.log
    prepare "$corpus/$s" "$db" "$prepared"
    create=
    if [ "$first" = 1 ] && ! has_create "$prepared"; then
      create=1
    fi
    first=0
    rc=0
    # Scripts that name no path make their files in the scratch folder.
    if [ "$side" = isql ]; then
      local bail=-bail
      [ "$expect" = ok ] || bail=
      if [ -n "$create" ]; then
        {
          echo "set sql dialect $dialect;"
          if [ "$cs" != - ]; then
            echo "create database '$db' default character set $cs;"
          else
            echo "create database '$db';"
          fi
        } | "$isql" -q >"$dir/$side-create.log" 2>&1 || rc=$?
      fi
      if has_create "$prepared"; then
        # shellcheck disable=SC2086
        (cd "$dir" && "$isql" -q $bail $opts -i "$prepared") >"$log" 2>&1 || rc=$?
      else
        # shellcheck disable=SC2086
        (cd "$dir" && "$isql" -q $bail $opts -i "$prepared" "$db") >"$log" 2>&1 || rc=$?
      fi
    else
      local args=(run "$prepared" --database "$db" --quiet --server-version "st_FireBird_$level"
        --dialect "$dialect")
      [ -z "$create" ] || args+=(--create)
      [ "$cs" = - ] || args+=(--charset "$cs")
      (cd "$dir" && "$vxsql" "${args[@]}") >"$log" 2>&1 || rc=$?
    fi
    if { [ "$expect" = ok ] && [ "$rc" != 0 ]; } || { [ "$expect" = errors ] && [ "$rc" = 0 ]; }; then
      echo "$verdict $name: $side ran $s with status $rc (expected: $expect):"
      sed 's/^/    /' "$log" | head -n 40
      return 1
    fi
  done
}

# known_filter CASE: the sed program that leaves out the case's known
# differences; prints each one's reason on standard error.
known_filter() {
  local k kcase pattern reason prog=
  for k in "${known[@]}"; do
    kcase=${k%% :: *}
    [ "$kcase" = "$1" ] || continue
    pattern=${k#* :: }
    reason=${pattern#* :: }
    pattern=${pattern%% :: *}
    echo "     known difference in $1: $reason" >&2
    if [[ $pattern == s/* ]]; then
      prog+="$pattern;"
    else
      prog+="/${pattern//\//\\/}/d;"
    fi
  done
  echo "$prog"
}

# pending_reason CASE: why the case is pending, or nothing.
pending_reason() {
  local p
  for p in "${pending[@]}"; do
    if [ "${p%% :: *}" = "$1" ]; then echo "${p#* :: }"; fi
  done
  return 0
}

failed=0
passed=0
waiting=0
for entry in "${cases[@]}"; do
  read -r name level dialect cs expect scripts <<<"$entry"
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $name "* ]]; then continue; fi
  dir=$scratch/$name
  mkdir -p "$dir"
  ok=1
  reason=$(pending_reason "$name")
  verdict=FAIL
  [ -z "$reason" ] || verdict=PEND
  run_side isql "$dir" "$level" "$dialect" "$cs" "$expect" "$scripts" &&
    run_side vxsql "$dir" "$level" "$dialect" "$cs" "$expect" "$scripts" || ok=0
  if [ "$ok" = 1 ]; then
    filter=$(known_filter "$name")
    for side in isql vxsql; do
      { extract "$dir/$side.fdb" "$cs" | sed -E "$filter" | cat -s >"$dir/$side.meta"; } &&
        { state "$dir/$side.fdb" "$cs" | sed -E "$filter" | cat -s >"$dir/$side.state"; } ||
        { echo "$verdict $name: the $side database cannot be read"; ok=0; }
    done
  fi
  if [ "$ok" = 1 ]; then
    if ! diff -u "$dir/isql.meta" "$dir/vxsql.meta" >"$dir/meta.diff"; then
      echo "$verdict $name: the extracted metadata differs (isql-fb -, vxsql +):"
      head -n 60 "$dir/meta.diff" | sed 's/^/    /'
      ok=0
    fi
    if ! diff -u "$dir/isql.state" "$dir/vxsql.state" >"$dir/state.diff"; then
      echo "$verdict $name: index and trigger states, sequences or table rows differ (isql-fb -, vxsql +):"
      head -n 60 "$dir/state.diff" | sed 's/^/    /'
      ok=0
    fi
  fi
  if [ "$ok" = 1 ]; then
    echo "ok   $name ($(wc -l <"$dir/isql.meta") lines of metadata, $(wc -l <"$dir/isql.state") of state and rows)"
    [ -z "$reason" ] || echo "     $name passes now: take it off the pending list"
    passed=$((passed + 1))
  elif [ -n "$reason" ]; then
    echo "     pending $name: $reason"
    waiting=$((waiting + 1))
  else
    failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed, $waiting pending"
[ "$failed" = 0 ]
