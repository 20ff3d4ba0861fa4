#!/usr/bin/env bash
# Peak memory of a whole update run that installs one large package: a test
# installation (scripts/test-installation) on the Firebird server on
# 127.0.0.1, the stand-in update server serving a signed list and a package
# of twenty 20 MB executables (incompressible, so the package is 400 MB), and
# renoval run unattended and offscreen under `/usr/bin/time -v`. The run
# downloads the package into its cache, checks it, unpacks it and writes the
# executables. The last line is `peak N MB`, renoval's maximum resident set.
#
#   bench/peak_memory.sh [-n ITEMS] [-s MEGABYTES_PER_ITEM] [BUILD]
#
# BUILD is the build folder (default build) with renoval, vx-update-server
# and vx-publish built. Needs the Firebird server (scripts/firebird-server
# start) and about 2 GB of free disk in the temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

items=20
megabytes=20
while getopts "n:s:" opt; do
  case $opt in
    n) items=$OPTARG ;;
    s) megabytes=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ -x /usr/bin/time ] || { echo "peak_memory: /usr/bin/time is not installed (Debian: time)" >&2; exit 2; }
# shellcheck source=bench/whole_run.sh
. "$top/bench/whole_run.sh"
whole_run_setup peak "${1:-build}"
"$top/scripts/test-installation" "$work/inst" --update-server "$url" \
  --public-key "$(cat "$work/maker.pub")" >"$work/env"
set -a
# shellcheck disable=SC1091
. "$work/env"
set +a
echo "trade 1.0" >"$work/inst/server/VXTrade.exe"

# The module's executable and more executables beside it, each of random
# bytes, and one small metadata script.
p=$work/p
mkdir -p "$p"
files=(VXTrade.exe)
head -c "$((megabytes << 20))" /dev/urandom >"$p/VXTrade.exe"
for i in $(seq 2 "$items"); do
  name=$(printf 'PART%02d.EXE' "$i")
  head -c "$((megabytes << 20))" /dev/urandom >"$p/$name"
  files+=("$name")
done
echo "CREATE TABLE PEAK_ITEMS (ID INTEGER);" >"$p/01_PEAK.SQL"
files+=(01_PEAK.SQL)
(cd "$p" && "$publish" package --password-env RENOVAL_PACKAGE_PASSWORD \
  --out "$work/www/trade-big.7z" "${files[@]}" >/dev/null)
rm -rf "$p"
package_mb=$(($(stat -c %s "$work/www/trade-big.7z") >> 20))
"$publish" list --settings "$RENOVAL_CONFIG" --sign-key "$work/maker.key" \
  --product "subid=1 version=1.1.0.0 url=${url}trade-big.7z file=$work/www/trade-big.7z" \
  --out "$work/www/UPDATE.XML"

status=0
XDG_DATA_HOME=$work/xdg XDG_CONFIG_HOME=$work/xdg QT_QPA_PLATFORM=offscreen \
  /usr/bin/time -v -o "$work/time.txt" timeout 1800 "$build/src/startup/renoval" \
  >"$work/run.out" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  echo "peak_memory: the run ended with status $status:" >&2
  tail -n 30 "$work/run.out" >&2
  exit 1
fi
[ "$(stat -c %s "$work/inst/server/VXTrade.exe")" = $((megabytes << 20)) ] ||
  { echo "peak_memory: the module's executable was not written" >&2; exit 1; }
peak_kb=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/time.txt")
echo "package ${package_mb} MB, ${items} items of ${megabytes} MB; the run succeeded"
echo "peak $((peak_kb / 1024)) MB"
