#!/usr/bin/env bash
# The whole update run of renoval, end to end, unattended and offscreen, on a
# test installation (scripts/test-installation) on the Firebird server on
# 127.0.0.1, with the stand-in update server serving a signed update list and
# two signed packages made by vx-publish.
#
#   tests/e2e/run_e2e.sh BUILD_DIR CASE
#
# CASE: success | before-fails | meta-fails | missing-database | no-update-server
#       | backup-fails | server-gone | download-drops | download-resumes
#       | second-instance | file-limit | update-file | update-file-changed
#       | download-ahead | rollout | nothing-to-install | journal | held
#       | unattended
#   (download-ahead: "renoval --download" first, then the run;
#   nothing-to-install: a list whose products are the installed versions)
#   (rollout: both updates at a share that leaves the installation out, then
#   at 100%)
#   (journal: a failing run, a run killed in the middle of a database, a
#   mended run, --history, --restore of the mended run and of an older one;
#   held: a failing run without backups, a run that passes its database
#   over, --resolved, and a run that takes it up again)
#   (update-file: the first package's files as a signed update file on the
#   command line; update-file-changed: the same with one byte of its
#   executable changed afterwards)
#   (unattended: the success case through "renoval --unattended", with no
#   display and no Qt platform set)
# Exit status 0 when the case behaves, 77 when there is no Firebird server
# (a failure under CI=true), 1 otherwise.
set -euo pipefail
build=$(cd "$1" && pwd)
case=$2
top=$(cd "$(dirname "$0")/../.." && pwd)

if ! "$top/scripts/firebird-server" status >/dev/null 2>&1; then
  [ "${CI:-}" = true ] && { echo "e2e: no Firebird server on 127.0.0.1" >&2; exit 1; }
  echo "e2e: skipped, no Firebird server on 127.0.0.1"
  exit 77
fi
# shellcheck disable=SC1091
. "$top/tests/data/firebird/server.env"
export ISC_USER=SYSDBA ISC_PASSWORD=${RENOVAL_TEST_FB_PASSWORD}

work=$(mktemp -d /tmp/renoval-e2e.XXXXXX)
chmod 755 "$work"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  if [ "${KEEP:-}" != 1 ]; then rm -rf "$work"; else echo "e2e: kept $work"; fi
}
trap cleanup EXIT
failures=0
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}
sql() { # sql DATABASE STATEMENT: the value of a one-value query
  printf 'SET HEADING OFF;\n%s\n' "$2" | isql-fb -q -ch UTF8 "127.0.0.1:$1" 2>&1 | tr -d ' \r' | grep -v '^$' | head -1
}

publish=$build/tools/vx-publish/vx-publish

# The stand-in update server on a free port.
mkdir -p "$work/www" "$work/reports"
server_extra=()
# The connection dropped after the first bytes of the first package: on
# every try of the run (the first and its three resumes), or once.
[ "$case" = download-drops ] && server_extra=(--drop /trade-1.1.7z=100,4)
[ "$case" = download-resumes ] && server_extra=(--drop /trade-1.1.7z=200)
"$build/tools/vx-update-server/vx-update-server" --data "$work/www" --port 0 \
  --request-log "$work/requests.log" --reports "$work/reports" "${server_extra[@]}" \
  >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do grep -q '^listening on ' "$work/server.out" && break; sleep 0.1; done
url=$(sed -n 's/^listening on //p' "$work/server.out" | head -1)
[ -n "$url" ] || { echo "e2e: the stand-in update server did not start" >&2; exit 1; }
[ "$case" = no-update-server ] && url="http://127.0.0.1:9/"

# The maker's signing key and the installation that trusts it.
"$publish" keygen --out "$work/maker.key" >"$work/maker.pub"
# Every program comes from the build under test, the maker's tool included.
RENOVAL_BUILD_DIR=$build "$top/scripts/test-installation" "$work/inst" --update-server "$url" \
  --public-key "$(cat "$work/maker.pub")" >"$work/env"
set -a
# shellcheck disable=SC1091
. "$work/env"
set +a
inst=$work/inst
# The settings carry the package password that this build's vx-publish enciphered.
awk '/^\[/ { section = $0 } section == "[Package]" && /^Password=./ { found = 1 }
     END { exit !found }' "$inst/renoval.conf" ||
  { echo "e2e: the test installation has no package password" >&2; exit 1; }
server=$inst/server
data=$server/data
# The modules' executables as installed.
echo "trade 1.0" >"$server/VXTrade.exe"
echo "store 1.0" >"$server/VXStore.exe"

# Package 1, module type 1 (VXTrade.exe), version 1.1.0.0.
p1=$work/p1
mkdir -p "$p1"
echo "trade 1.1" >"$p1/VXTrade.exe"
# An executable larger than the run may write (it compresses to almost nothing).
[ "$case" = file-limit ] && head -c $((8 << 20)) /dev/zero >"$p1/VXTrade.exe"
{
  echo "INSERT INTO DOCUMENTS (ID, NOTE) VALUES (100, 'before 1')"
  echo "UPDATE DOCUMENTS SET AMOUNT = 1 WHERE ID = 100"
  if [ "$case" = before-fails ]; then
    echo "INSERT INTO NO_SUCH_TABLE (ID) VALUES (1)"
  else
    echo "DELETE FROM DOCUMENTS WHERE ID = 999"
  fi
} | sed 's/$/\r/' >"$p1/BEFORESQL.TXT"
cat >"$p1/01_TABLES.SQL" <<'SQL'
CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), PRICE NUMERIC(10,2));
CREATE GENERATOR GEN_ITEMS;
DESCRIBE TABLE ITEMS 'Items of the store';
SQL
cat >"$p1/02_OBJECTS.SQL" <<'SQL'
CREATE PROCEDURE ADD_ITEM (ANAME VARCHAR(40))
RETURNS (NEWID INTEGER)
AS
BEGIN
  NEWID = GEN_ID(GEN_ITEMS, 1);
  INSERT INTO ITEMS (ID, NAME) VALUES (:NEWID, :ANAME);
  SUSPEND;
END;
CREATE TRIGGER ITEMS_BI FOR ITEMS BEFORE INSERT AS
BEGIN
  IF (NEW.PRICE IS NULL) THEN NEW.PRICE = 0;
END;
CREATE VIEW CHEAP_ITEMS AS SELECT ID, NAME FROM ITEMS WHERE PRICE < 10;
INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (1, 'Първа стока', 5);
SQL
if [ "$case" = meta-fails ] || [ "$case" = journal ] || [ "$case" = held ]; then
  echo "CREATE TABLE BROKEN (ID NO_SUCH_DOMAIN);" >>"$p1/02_OBJECTS.SQL"
fi
# A metadata script long enough for its connection to be cut in its middle.
if [ "$case" = server-gone ]; then
  for i in $(seq 1 3000); do echo "CREATE GENERATOR GEN_MANY_$i;"; done >>"$p1/02_OBJECTS.SQL"
fi
echo "INSERT INTO DOCUMENTS (ID, NOTE) VALUES (101, 'after 1')" >"$p1/AFTERSQL.TXT"
# The scripts of a package are in code page 1251, as the databases' texts are.
for f in "$p1"/*.SQL "$p1"/*.TXT; do iconv -f UTF-8 -t CP1251 "$f" >"$f.1251" && mv "$f.1251" "$f"; done
(cd "$p1" && RENOVAL_PACKAGE_PASSWORD=$RENOVAL_PACKAGE_PASSWORD "$publish" package \
  --password-env RENOVAL_PACKAGE_PASSWORD --out "$work/www/trade-1.1.7z" \
  VXTrade.exe BEFORESQL.TXT 01_TABLES.SQL 02_OBJECTS.SQL AFTERSQL.TXT >/dev/null)

# Package 2, module type 2 (VXStore.exe), version 1.2.0.0.
p2=$work/p2
mkdir -p "$p2"
echo "store 1.2" >"$p2/VXStore.exe"
cat >"$p2/01_STORE.SQL" <<'SQL'
CREATE TABLE STOCK (ID INTEGER NOT NULL PRIMARY KEY, QTY INTEGER);
CREATE VIEW STOCK_LEFT AS SELECT ID, QTY FROM STOCK WHERE QTY > 0;
SQL
(cd "$p2" && RENOVAL_PACKAGE_PASSWORD=$RENOVAL_PACKAGE_PASSWORD "$publish" package \
  --password-env RENOVAL_PACKAGE_PASSWORD --out "$work/www/store-1.2.7z" \
  VXStore.exe 01_STORE.SQL >/dev/null)

publish_list() { # publish_list ROLLOUT: both products at that share
  "$publish" list --settings "$RENOVAL_CONFIG" --sign-key "$work/maker.key" \
    --product "subid=2 version=1.2.0.0 url=${url}store-1.2.7z file=$work/www/store-1.2.7z rollout=$1" \
    --product "subid=1 version=1.1.0.0 url=${url}trade-1.1.7z file=$work/www/trade-1.1.7z rollout=$1" \
    --out "$work/www/UPDATE.XML"
}
# The test installation's place in both samples is above 1%.
if [ "$case" = rollout ]; then publish_list 1; else publish_list 100; fi

# A night with nothing to install: the list offers what is installed.
if [ "$case" = nothing-to-install ]; then
  "$publish" list --settings "$RENOVAL_CONFIG" --sign-key "$work/maker.key" \
    --product "subid=1 version=1.0.0.0 url=${url}trade-1.1.7z file=$work/www/trade-1.1.7z" \
    --out "$work/www/UPDATE.XML"
fi

# The update file: package 1's files and their signed list in one archive.
run_args=()
if [ "$case" = update-file ] || [ "$case" = update-file-changed ]; then
  (cd "$p1" && RENOVAL_PACKAGE_PASSWORD=$RENOVAL_PACKAGE_PASSWORD "$publish" vxr \
    --settings "$RENOVAL_CONFIG" --password-env RENOVAL_PACKAGE_PASSWORD \
    --sign-key "$work/maker.key" --product 'subid=1 version=1.1.0.0 name=Trade' \
    --out "$work/trade-1.1.vxr" VXTrade.exe BEFORESQL.TXT 01_TABLES.SQL 02_OBJECTS.SQL AFTERSQL.TXT)
  if [ "$case" = update-file-changed ]; then
    # Unpacked and packed again with one byte of the executable changed, as
    # anyone who knows the package password can.
    mkdir "$work/unpacked"
    7zz x -y -bso0 -bsp0 "-p$RENOVAL_PACKAGE_PASSWORD" "-o$work/unpacked" "$work/trade-1.1.vxr"
    printf 'trade 6.6\n' >"$work/unpacked/VXTrade.exe"
    rm "$work/trade-1.1.vxr"
    (cd "$work/unpacked" && 7zz a -bso0 -bsp0 -t7z -mhe=on "-p$RENOVAL_PACKAGE_PASSWORD" \
      "$work/trade-1.1.vxr" ./*)
  fi
  run_args=("$work/trade-1.1.vxr")
fi

case $case in
  missing-database) rm -f "$data/trade_2026_2.fdb" ;;
  backup-fails) chmod 0500 "$inst/backups" && chown root:root "$inst/backups" ;;
  held) sed -i 's/^Enabled=yes$/Enabled=no/' "$RENOVAL_CONFIG" ;;
esac

# The run.
status=0
run_renoval() {
  XDG_DATA_HOME=$work/xdg XDG_CONFIG_HOME=$work/xdg QT_QPA_PLATFORM=offscreen \
    timeout 600 "$build/src/startup/renoval" "${run_args[@]}"
}
case $case in
  server-gone)
    # The Firebird server ends the run's connection in the middle of the
    # metadata script (as a server stopped or restarted does), for this
    # database only: its attachments other than this one are deleted once
    # the script has created some of its generators.
    (
      db=$data/trade_2026_1.fdb
      for _ in $(seq 600); do
        if [ "$(sql "$db" "SELECT COUNT(*) FROM RDB\$GENERATORS WHERE RDB\$GENERATOR_NAME = 'GEN_MANY_20';")" = 1 ]; then
          # shellcheck disable=SC2016 # the $ names are Firebird's
          printf 'DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0;\nCOMMIT;\n' |
            isql-fb -q "127.0.0.1:$db" >"$work/cut.out" 2>&1
          echo cut >>"$work/cut.out"
          exit 0
        fi
        sleep 0.1
      done
    ) &
    cutter_pid=$!
    run_renoval >"$work/run.out" 2>&1 || status=$?
    wait "$cutter_pid" || true
    ;;
  second-instance)
    run_renoval >"$work/run.out" 2>&1 &
    first_pid=$!
    # The second start comes while the first is upgrading its databases.
    for _ in $(seq 600); do
      compgen -G "$inst/backups/*.fbk" >/dev/null && break
      sleep 0.1
    done
    second_status=0
    XDG_DATA_HOME=$work/xdg XDG_CONFIG_HOME=$work/xdg QT_QPA_PLATFORM=offscreen \
      timeout 60 "$build/src/startup/renoval" >"$work/second.out" 2>&1 || second_status=$?
    first_running=0
    kill -0 "$first_pid" 2>/dev/null && first_running=1
    wait "$first_pid" || status=$?
    ;;
  download-ahead)
    # A cache folder others may write to keeps nothing: the packages are
    # named, not downloaded, and the exit status says so.
    mkdir -p "$inst/cache" && chmod 0777 "$inst/cache"
    requests_before_refused=$(wc -l <"$work/requests.log")
    refused_status=0
    timeout 600 "$build/src/startup/renoval" --download >"$work/refused.out" 2>&1 || refused_status=$?
    requests_after_refused=$(wc -l <"$work/requests.log")
    chmod 0700 "$inst/cache"
    # The packages are fetched ahead; the run then takes them from the cache.
    ahead_status=0
    timeout 600 "$build/src/startup/renoval" --download >"$work/ahead.out" 2>&1 || ahead_status=$?
    ahead_calls=$(cat "$server/calls.txt" 2>/dev/null || true)
    requests_before_run=$(wc -l <"$work/requests.log")
    run_renoval >"$work/run.out" 2>&1 || status=$?
    # The packages of the list are still offered (the test packages do not
    # record their version in the databases): a second fetch finds them in
    # the cache.
    requests_before_again=$(wc -l <"$work/requests.log")
    again_status=0
    timeout 600 "$build/src/startup/renoval" --download >"$work/again.out" 2>&1 || again_status=$?
    ;;
  rollout)
    # Held back: --check lists both, the run installs nothing. Then the
    # list at 100%: the next run installs both.
    check_status=0
    timeout 600 "$build/src/startup/renoval" --check >"$work/check.out" 2>&1 || check_status=$?
    held_status=0
    run_renoval >"$work/held.out" 2>&1 || held_status=$?
    held_log=$(ls "$inst/logs"/renoval-*.log | tail -1)
    held_items=$(sql "$data/trade_2026_1.fdb" "SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'ITEMS';")
    held_requests=$(wc -l <"$work/requests.log")
    publish_list 100
    sleep 1 # one log file per second
    run_renoval >"$work/run.out" 2>&1 || status=$?
    ;;
  journal)
    trade=$data/trade_2026_1.fdb
    # 1. The metadata script fails after the before lines were committed.
    run_renoval >"$work/run.out" 2>&1 || status=$?
    first_backup=$(ls "$inst/backups" | grep '^trade_2026_1-' | head -1)
    # The package again, mended, and its variant with a metadata script long
    # enough for the run to be killed in its middle.
    publish_trade() { # publish_trade EXE_TEXT EXTRA_SQL_LINES
      sed -i '/BROKEN/d; /GEN_MANY_/d' "$p1/02_OBJECTS.SQL"
      echo "$1" >"$p1/VXTrade.exe"
      for i in $(seq 1 "$2"); do echo "CREATE GENERATOR GEN_MANY_$i;"; done >>"$p1/02_OBJECTS.SQL"
      rm -f "$work/www/trade-1.1.7z"
      (cd "$p1" && RENOVAL_PACKAGE_PASSWORD=$RENOVAL_PACKAGE_PASSWORD "$publish" package \
        --password-env RENOVAL_PACKAGE_PASSWORD --out "$work/www/trade-1.1.7z" \
        VXTrade.exe BEFORESQL.TXT 01_TABLES.SQL 02_OBJECTS.SQL AFTERSQL.TXT >/dev/null)
      "$publish" list --settings "$RENOVAL_CONFIG" --sign-key "$work/maker.key" \
        --product "subid=2 version=1.2.0.0 url=${url}store-1.2.7z file=$work/www/store-1.2.7z" \
        --product "subid=1 version=1.1.0.0 url=${url}trade-1.1.7z file=$work/www/trade-1.1.7z" \
        --out "$work/www/UPDATE.XML"
    }
    # 2. Killed once the first database's metadata script has begun.
    publish_trade "trade 1.1 slow" 3000
    # The program itself in the background (env execs it), so that the kill
    # reaches it.
    env XDG_DATA_HOME="$work/xdg" XDG_CONFIG_HOME="$work/xdg" QT_QPA_PLATFORM=offscreen \
      "$build/src/startup/renoval" >"$work/run2.out" 2>&1 &
    killed_pid=$!
    for _ in $(seq 600); do
      [ "$(sql "$trade" "SELECT COUNT(*) FROM RDB\$GENERATORS WHERE RDB\$GENERATOR_NAME = 'GEN_MANY_20';")" = 1 ] && break
      sleep 0.1
    done
    kill -9 "$killed_pid" 2>/dev/null || true
    wait "$killed_pid" 2>/dev/null || true
    sleep 2
    # 3. The mended package.
    publish_trade "trade 1.1 mended" 0
    exe_before_mended=$(cat "$server/VXTrade.exe")
    status3=0
    run_renoval >"$work/run3.out" 2>&1 || status3=$?
    cat "$work/run3.out" >>"$work/run.out"
    # (the checks' helpers come later: the table and procedure counted here)
    mended_objects=$(sql "$trade" "SELECT (SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'ITEMS') + (SELECT COUNT(*) FROM RDB\$PROCEDURES WHERE RDB\$PROCEDURE_NAME = 'ADD_ITEM') FROM RDB\$DATABASE;")
    mended_rows=$(sql "$trade" "SELECT COUNT(*) FROM DOCUMENTS WHERE ID = 100;")
    history_status=0
    "$build/src/startup/renoval" --history >"$work/history.out" 2>&1 || history_status=$?
    mended_id=$(grep -E '^ *[0-9]+ \|.*\| success ' "$work/history.out" | head -1 | awk '{print $1}')
    "$build/src/startup/renoval" --history "$mended_id" >"$work/record.out" 2>&1 || true
    # A row entered after the run, lost by the restore.
    printf "INSERT INTO DOCUMENTS (ID, NOTE) VALUES (555, 'after the run');\nCOMMIT;\n" |
      isql-fb -q "127.0.0.1:$trade" >/dev/null 2>&1
    restore_status=0
    "$build/src/startup/renoval" --restore "$mended_id" --yes >"$work/restore.out" 2>&1 ||
      restore_status=$?
    older_status=0
    "$build/src/startup/renoval" --restore 1 --yes >"$work/older.out" 2>&1 || older_status=$?
    ;;
  held)
    # 1. Fails in the metadata script, with no backup to put back.
    run_renoval >"$work/run.out" 2>&1 || status=$?
    # 2. Passes the module over.
    status2=0
    run_renoval >"$work/run2.out" 2>&1 || status2=$?
    resolved_status=0
    "$build/src/startup/renoval" --resolved "$data/trade_2026_1.fdb" >"$work/resolved.out" 2>&1 ||
      resolved_status=$?
    # 3. Takes it up again.
    run_renoval >"$work/run3.out" 2>&1 || true
    ;;
  file-limit)
    # A real limit on what the run may write, as a nearly full disk is.
    (ulimit -f 4096 && run_renoval) >"$work/run.out" 2>&1 || status=$?
    ;;
  unattended)
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME="$work/xdg" \
      XDG_CONFIG_HOME="$work/xdg" timeout 600 "$build/src/startup/renoval" --unattended \
      >"$work/run.out" 2>"$work/run.err" || status=$?
    cat "$work/run.err" >>"$work/run.out"
    ;;
  *) run_renoval >"$work/run.out" 2>&1 || status=$? ;;
esac
echo "--- renoval ended with status $status; its log:"
cat "$work/run.out"
echo "---"
sleep 1

calls=$(cat "$server/calls.txt" 2>/dev/null || true)
case $case in
  # The run ends before it has anything to install: the server program is
  # left running, untouched.
  no-update-server | download-drops | nothing-to-install)
    check "the server program was left alone" test -z "$calls" ;;
  *)
    check "the server program was asked to quit first and started again last" \
      test "$(echo "$calls" | head -1)" = quit -a "$(echo "$calls" | tail -1)" = "start min" ;;
esac
check "no password in the run's output" \
  sh -c "! grep -qF -- '$RENOVAL_TEST_FB_PASSWORD' '$work/run.out' && ! grep -qF -- '$RENOVAL_PACKAGE_PASSWORD' '$work/run.out'"
logfile=$(ls "$inst/logs"/renoval-*.log 2>/dev/null | tail -1)
check "the run left its log file" test -n "$logfile"

has_relation() { [ "$(sql "$1" "SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = '$2';")" = 1 ]; }
has_request() { grep -q "$1" "$work/requests.log" 2>/dev/null; }
has_objects() {
  has_relation "$1" ITEMS && has_relation "$1" CHEAP_ITEMS &&
    [ "$(sql "$1" "SELECT COUNT(*) FROM RDB\$PROCEDURES WHERE RDB\$PROCEDURE_NAME = 'ADD_ITEM';")" = 1 ] &&
    [ "$(sql "$1" "SELECT COUNT(*) FROM RDB\$TRIGGERS WHERE RDB\$TRIGGER_NAME = 'ITEMS_BI';")" = 1 ]
}
report_code() { # the code of the error report the stand-in server received
  grep '"/scripts/sendmail.php"' "$work/requests.log" 2>/dev/null | head -1 |
    python3 -c 'import json,sys; l=sys.stdin.readline(); print(json.loads(l)["form"]["body"].split()[2] if l else "")'
}
report_says() { # whether the error text of the report holds $1
  grep '"/scripts/sendmail.php"' "$work/requests.log" 2>/dev/null | head -1 |
    python3 -c 'import json,sys; l=sys.stdin.readline(); print(json.loads(l)["form"]["body"].split("\r\n")[0] if l else "")' |
    grep -F -- "$1" >/dev/null
}
not() { ! "$@"; }
# Reads the whole report (grep -q would stop early and break the pipe under pipefail).
report_names() { report_log | grep -- "$1" >/dev/null; }
report_log() { # the log of the error report, decoded, in UTF-8
  grep '"/scripts/sendmail.php"' "$work/requests.log" | head -1 | python3 -c '
import base64, gzip, json, re, sys
body = json.loads(sys.stdin.readline())["form"]["body"]
# The Base64 lines close the body; the error text above them may span lines.
lines = body.split("\r\n")
tail = []
while lines and re.fullmatch(r"[A-Za-z0-9+/=]+", lines[-1]):
    tail.insert(0, lines.pop())
packed = "".join(tail)
print(gzip.decompress(base64.b64decode(packed)).decode("cp1251"))'
}

case $case in
  success | missing-database | download-resumes | download-ahead | rollout | unattended)
    check "the run succeeded" test "$status" = 0
    if [ "$case" = unattended ]; then
      check "the unattended run wrote nothing on standard error" test ! -s "$work/run.err"
      # The closing text follows the caption of each update's last step.
      check "the unattended run showed the steps and the closing text as lines" \
        sh -c "grep -qx 'Актуализиране на базите' '$work/run.out' && test \$(grep -cx 'Актуализирането завърши успешно!' '$work/run.out') = 3"
      check "the unattended run wrote no escape sequence" \
        sh -c "! grep -q \"\$(printf '\\033')\" '$work/run.out'"
    fi
    check "the log file ends with the outcome" \
      sh -c "tail -n 1 '$logfile' | grep -- '] update success\$' >/dev/null"
    for db in trade_2026_1 trade_2026_2; do
      [ "$case" = missing-database ] && [ "$db" = trade_2026_2 ] && continue
      check "$db has the new table, view, procedure and trigger" has_objects "$data/$db.fdb"
      check "$db ran its before and after lines" \
        test "$(sql "$data/$db.fdb" "SELECT COUNT(*) FROM DOCUMENTS WHERE ID IN (100, 101) AND (ID = 101 OR AMOUNT = 1);")" = 2
      check "$db's table has its description" \
        test "$(sql "$data/$db.fdb" "SELECT RDB\$DESCRIPTION FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'ITEMS';")" != "<null>"
      check "$db's trigger ran for the data line, its Cyrillic text intact" \
        test "$(sql "$data/$db.fdb" "SELECT PRICE || NAME FROM ITEMS WHERE ID = 1;")" = "5.00Първастока"
    done
    for db in store_2026_1 store_2026_2; do
      check "$db has the new table" has_relation "$data/$db.fdb" STOCK
    done
    check "the executables were replaced" \
      test "$(cat "$server/VXTrade.exe")" = "trade 1.1" -a "$(cat "$server/VXStore.exe")" = "store 1.2"
    check "DeleteFiles lists the old executables" \
      sh -c "grep -q 'VXTrade.tmp' '$server/vxserver.ini' && grep -q 'VXStore.tmp' '$server/vxserver.ini'"
    check "the update folder holds the new executables" \
      test -f "$server/update/VXTrade.exe" -a -f "$server/update/VXStore.exe"
    expected_backups=4
    [ "$case" = missing-database ] && expected_backups=3
    check "each upgraded database has its backup" \
      test "$(ls "$inst/backups" | grep -c '\.fbk$')" = "$expected_backups"
    notifications=2
    [ "$case" = rollout ] && notifications=4 # two runs
    check "the update server saw both notifications of each run" \
      test "$(grep -c '"/scripts/serverinfo.php"' "$work/requests.log")" = "$notifications"
    check "the update server saw \"update success\"" has_request 'update success'
    check "nothing was reported as a failure" sh -c "! grep -q sendmail.php '$work/requests.log'"
    check "the updates ran in version order" \
      sh -c "grep -n 'trade-1.1.7z\|store-1.2.7z' '$work/requests.log' | head -1 | grep -q trade-1.1"
    check "the cache keeps both packages, and no partial file" \
      test "$(ls "$inst/cache" | grep -c '\.7z$')" = 2 -a "$(ls "$inst/cache" | grep -c '\.part$')" = 0
    if [ "$case" = download-ahead ]; then
      check "--download with a refused cache folder ended with 101" test "$refused_status" = 101
      check "--download named both packages it could not keep" \
        test "$(grep -c 'cannot be kept in the cache' "$work/refused.out")" = 2
      check "--download with a refused cache folder downloaded nothing" \
        sh -c "! sed -n '$((requests_before_refused + 1)),${requests_after_refused}p' '$work/requests.log' | grep -q '\.7z'"
      check "--download ended with 100 (every package in the cache)" test "$ahead_status" = 100
      check "--download listed both packages" test "$(grep -c '\.7z$' "$work/ahead.out")" = 2
      check "--download left the server program alone" test -z "$ahead_calls"
      check "the run loaded the list from the update server" \
        sh -c "tail -n +$((requests_before_run + 1)) '$work/requests.log' | grep -q updatexmldata"
      check "the run made no package request" \
        sh -c "! tail -n +$((requests_before_run + 1)) '$work/requests.log' | grep -q '\.7z'"
      check "a second --download finds both packages in the cache" test "$again_status" = 100
      check "a second --download makes no package request" \
        sh -c "! tail -n +$((requests_before_again + 1)) '$work/requests.log' | grep -q '\.7z'"
    fi
    if [ "$case" = rollout ]; then
      echo "--- renoval --check at 1% ended with status $check_status:"
      cat "$work/check.out"
      check "--check at 1% offers nothing (exit 0)" test "$check_status" = 0
      check "--check lists both updates as held back" \
        test "$(grep -c $'\theld back: rollout 1%$' "$work/check.out")" = 2
      check "the run at 1% had nothing to do" test "$held_status" = 0
      check "its log shows both held back" \
        test "$(grep -c 'held back: rollout 1%' "$held_log")" = 2
      check "its log ends with nothing to do" \
        sh -c "tail -n 1 '$held_log' | grep -- '] nothing to do err:109\$' >/dev/null"
      check "the run at 1% touched no database" test "$held_items" = 0
      check "the run at 1% asked for no package" \
        sh -c "! head -n $held_requests '$work/requests.log' | grep -q '\.7z'"
      "$publish" reports "$work/reports" >"$work/reports.out"
      cat "$work/reports.out"
      check "vx-publish reports counts the success of both updates" \
        sh -c "grep -qx 'update 1 1.1.0.0: 1 installations reported, 1 succeeded, 0 failed' '$work/reports.out' &&
               grep -qx 'update 2 1.2.0.0: 1 installations reported, 1 succeeded, 0 failed' '$work/reports.out'"
    fi
    if [ "$case" = download-resumes ]; then
      check "the log shows the resume" grep -q 'Продължаване на изтеглянето от 200 байта' "$logfile"
      check "the resumed request asked for the rest" \
        sh -c "grep '/trade-1.1.7z' '$work/requests.log' | grep -q '\"range\":\"bytes=200-\"'"
    fi
    ;;
  before-fails)
    check "the run failed" test "$status" = 1
    check "the failure was reported with code 404" test "$(report_code)" = "err:404"
    check "the failing line stands between two line breaks in the log" \
      sh -c "grep -q 'NO_SUCH_TABLE' '$work/run.out'"
    check "the report's log decodes and names the failing line" report_names NO_SUCH_TABLE
    grep '"/scripts/sendmail.php"' "$work/requests.log" | head -1 | "$publish" report - >"$work/report.out" || true
    check "vx-publish report names the installation, the update and the code's message" \
      sh -c "grep -qx 'installation: TEST-INSTALLATION' '$work/report.out' &&
             grep -qx 'update: 1 1.1.0.0' '$work/report.out' &&
             grep -q '^code: 404 Възникнала е грешка при изпълнение на инициализиращите скриптове!\$' '$work/report.out'"
    check "vx-publish report decodes the whole log" grep -q NO_SUCH_TABLE "$work/report.out"
    check "vx-publish reports counts the failure" \
      sh -c "'$publish' reports '$work/reports' | grep -q '^    TEST-INSTALLATION: '"
    check "the before lines were rolled back" \
      test "$(sql "$data/trade_2026_1.fdb" "SELECT COUNT(*) FROM DOCUMENTS WHERE ID = 100;")" = 0
    check "no metadata script ran" not has_relation "$data/trade_2026_1.fdb" ITEMS
    ;;
  meta-fails)
    check "the run failed" test "$status" = 1
    check "the failure was reported with code 406" test "$(report_code)" = "err:406"
    check "the error names the backup and how to restore it" \
      sh -c "grep -q '\.fbk' '$work/run.out' && grep -q gbak '$work/run.out'"
    check "the database is as before the run: no new table" not has_relation "$data/trade_2026_1.fdb" ITEMS
    check "the database is as before the run: the before lines' row is gone" \
      test "$(sql "$data/trade_2026_1.fdb" "SELECT COUNT(*) FROM DOCUMENTS WHERE ID = 100;")" = 0
    check "the error says the database was put back" grep -q 'върната в състоянието си' "$work/run.out"
    check "the journal records the put-back" grep -q '"state":"restored"' "$inst/journal/journal.jsonl"
    ;;
  held)
    cat "$work/run2.out" "$work/resolved.out"
    check "the failing run failed" test "$status" = 1
    check "it said the database was not put back" grep -q 'НЕ е върната' "$work/run.out"
    check "the journal marks the database held" grep -q '"state":"held"' "$inst/journal/journal.jsonl"
    check "the next run failed" test "$status2" = 1
    check "the next run passed the module's update over with a visible line" \
      grep -q 'Актуализацията .* е пропусната' "$work/run2.out"
    check "the next run failed with code 421" grep -q '"code":421' "$inst/journal/journal.jsonl"
    check "the next run still installed the other module" has_relation "$data/store_2026_1.fdb" STOCK
    check "--resolved marked the database" test "$resolved_status" = 0
    check "the run after it took the database up again" \
      sh -c "grep -q 'Актуализиране на база: Фирма Алфа ЕООД \[2026\] \[1.0.0.0' '$work/run3.out' && ! grep -q 'е пропусната' '$work/run3.out'"
    ;;
  journal)
    cat "$work/run2.out" "$work/history.out" "$work/record.out" "$work/restore.out" "$work/older.out"
    trade=$data/trade_2026_1.fdb
    check "the failing run failed" test "$status" = 1
    check "the killed run's database was put back and the mended run succeeded" test "$status3" = 0
    check "the killed run's database was put back first" grep -q 'прекъснато при запис' "$work/run3.out"
    check "the mended run upgraded the database" test "$mended_objects" = 2
    check "the before lines changed the data once" test "$mended_rows" = 1
    check "the backup before the first attempt was kept throughout" test -f "$inst/backups/$first_backup"
    check "--history ended with 0" test "$history_status" = 0
    check "--history lists the runs, newest first" \
      sh -c "grep -E '^ +[0-9]+ \|' '$work/history.out' | awk '{print \$1}' | tr '\n' ' ' | grep -q '^3 2 1 '"
    check "--history of the run shows its blocks and backups" \
      sh -c "grep -q 'metadata' '$work/record.out' && grep -q 'backup before it' '$work/record.out'"
    check "--restore said what would be lost" grep -q 'is lost' "$work/restore.out"
    check "--restore of the mended run succeeded" test "$restore_status" = 0
    check "the old executable is back" test "$(cat "$server/VXTrade.exe")" = "$exe_before_mended"
    check "the old schema is back" not has_relation "$trade" ITEMS
    check "the old data is back: the row added after the run is gone" \
      test "$(sql "$trade" "SELECT COUNT(*) FROM DOCUMENTS WHERE ID IN (100, 555);")" = 0
    check "--restore of an older run is refused" test "$older_status" = 1
    check "the refusal says why" grep -q 'first' "$work/older.out"
    check "--history shows the restore" sh -c "'$build/src/startup/renoval' --history | grep -q restore"
    ;;
  no-update-server)
    check "the run failed" test "$status" = 1
    check "no database was touched" not has_relation "$data/trade_2026_1.fdb" ITEMS
    ;;
  backup-fails)
    check "the run failed" test "$status" = 1
    check "the failure was reported with code 420" test "$(report_code)" = "err:420"
    check "the database was not touched" not has_relation "$data/trade_2026_1.fdb" ITEMS
    check "the executables of the package were still written" test "$(cat "$server/VXTrade.exe")" = "trade 1.1"
    ;;
  server-gone)
    check "the connection was cut in the middle of the script" grep -q '^cut$' "$work/cut.out"
    check "the run failed" test "$status" = 1
    check "the failure was reported with code 405 or 406" \
      sh -c "case '$(report_code)' in err:405 | err:406) true ;; *) false ;; esac"
    check "nothing claimed success" not has_request 'update success'
    check "the script did not run to its end" \
      test "$(sql "$data/trade_2026_1.fdb" "SELECT COUNT(*) FROM RDB\$GENERATORS WHERE RDB\$GENERATOR_NAME = 'GEN_MANY_3000';")" = 0
    check "the next module's databases were not touched" not has_relation "$data/store_2026_1.fdb" STOCK
    ;;
  file-limit)
    check "the run failed" test "$status" = 1
    check "the failure was reported with code 306" test "$(report_code)" = "err:306"
    check "the error says why" sh -c "grep -q 'at most' '$work/run.out'"
    check "the executables are the old ones" \
      test "$(cat "$server/VXTrade.exe")" = "trade 1.0" -a "$(cat "$server/VXStore.exe")" = "store 1.0"
    check "nothing was left beside them" test ! -e "$server/VXTrade.tmp" -a ! -e "$server/update/VXTrade.exe"
    check "no database was touched" not has_relation "$data/trade_2026_1.fdb" ITEMS
    ;;
  download-drops)
    check "the run failed" test "$status" = 1
    check "the failure was reported" test -n "$(report_code)"
    check "the error says the transfer was cut" sh -c "grep -q 'bytes remaining' '$work/run.out'"
    check "each try went on from where the last one was cut" \
      test "$(grep '/trade-1.1.7z' "$work/requests.log" | grep -o '"range":"bytes=[0-9]*-"' | tr '\n' ' ')" \
      = '"range":"bytes=100-" "range":"bytes=200-" "range":"bytes=300-" '
    check "what arrived stays in the cache for the next run" \
      test "$(stat -c %s "$inst"/cache/1-1.1.0.0-*.7z.part)" = 400
    check "nothing claimed success" not has_request 'update success'
    check "no database was touched" not has_relation "$data/trade_2026_1.fdb" ITEMS
    check "the executables are the old ones" \
      test "$(cat "$server/VXTrade.exe")" = "trade 1.0" -a "$(cat "$server/VXStore.exe")" = "store 1.0"
    ;;
  second-instance)
    echo "--- the second start ended with status $second_status; its output:"
    cat "$work/second.out"
    check "the second start came while the first ran" test "$first_running" = 1
    check "the second start ended at once without a run of its own" test "$second_status" = 0
    check "the first run succeeded" test "$status" = 0
    check "the first run upgraded every database" \
      sh -c "test \"\$(ls '$inst/backups' | grep -c '\.fbk$')\" = 4"
    check "only one run notified the update server" \
      test "$(grep -c '"/scripts/serverinfo.php"' "$work/requests.log")" = 2
    check "the executables were replaced once" \
      test "$(cat "$server/VXTrade.exe")" = "trade 1.1" -a "$(cat "$server/VXStore.exe")" = "store 1.2"
    ;;
  update-file)
    check "the run succeeded" test "$status" = 0
    for db in trade_2026_1 trade_2026_2; do
      check "$db has the new table, view, procedure and trigger" has_objects "$data/$db.fdb"
    done
    check "the update file's manifest signature was checked" \
      grep -q 'Opening:update file:signature:ok' "$logfile"
    check "the executable was replaced" test "$(cat "$server/VXTrade.exe")" = "trade 1.1"
    check "the other module was left alone" test "$(cat "$server/VXStore.exe")" = "store 1.0"
    check "the store databases were not touched" not has_relation "$data/store_2026_1.fdb" STOCK
    check "neither the list nor a package was asked for" \
      sh -c "! grep -q 'updatexmldata\|\.7z' '$work/requests.log'"
    ;;
  update-file-changed)
    check "the run failed" test "$status" = 1
    check "the failure was reported with code 301" test "$(report_code)" = "err:301"
    check "the reported error names the changed item" report_says 'item "VXTrade.exe" was changed'
    check "the executable is the old one" test "$(cat "$server/VXTrade.exe")" = "trade 1.0"
    check "nothing was left beside it" test ! -e "$server/VXTrade.tmp" -a ! -e "$server/update/VXTrade.exe"
    for db in trade_2026_1 trade_2026_2; do
      check "$db was not touched" not has_relation "$data/$db.fdb" ITEMS
      check "$db ran no before line" \
        test "$(sql "$data/$db.fdb" "SELECT COUNT(*) FROM DOCUMENTS WHERE ID = 100;")" = 0
    done
    check "no backup was needed" test "$(ls "$inst/backups" | grep -c '\.fbk$')" = 0
    ;;
  nothing-to-install)
    check "the run succeeded" test "$status" = 0
    check "the log file ends with the outcome" \
      sh -c "tail -n 1 '$logfile' | grep -- '] nothing to do err:109\$' >/dev/null"
    check "the update server was asked for the list" has_request updatexmldata
    check "no package was asked for" not has_request '\.7z'
    check "no quit anywhere in the requests" not has_request quit
    check "nothing was reported" not has_request sendmail.php
    check "no database was touched" not has_relation "$data/trade_2026_1.fdb" ITEMS
    check "the executables are the old ones" \
      test "$(cat "$server/VXTrade.exe")" = "trade 1.0" -a "$(cat "$server/VXStore.exe")" = "store 1.0"
    ;;
  *)
    echo "e2e: unknown case $case" >&2
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "e2e $case: $failures check(s) failed" >&2
  KEEP=${KEEP:-}
  exit 1
fi
echo "e2e $case: all checks passed"
