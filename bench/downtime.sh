#!/usr/bin/env bash
# The server program's downtime (from its "quit" to its "start min") in three
# whole update runs that install the same package of about 50 MB, on fresh
# test installations (scripts/test-installation) on the Firebird server on
# 127.0.0.1:
#   download    the run downloads the package from the stand-in update server,
#               whose transfers are limited to RATE KB/s;
#   prefetched  `renoval --download` fetches it into the cache first, then
#               the run;
#   local       the package is a file beside renoval (the list names it by a
#               plain relative name), nothing is transferred.
# The stand-in server program records the time of each of its starts. Each
# kind runs ROUNDS times, interleaved; the means are printed, and the last
# line is `ratio X.XX`, the prefetched downtime over the local one.
#
#   bench/downtime.sh [-r ROUNDS] [-k RATE] [-m MEGABYTES] [BUILD]
#
# BUILD is the build folder (default build) with renoval, vx-update-server and
# vx-publish built. Needs the Firebird server (scripts/firebird-server start).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

rounds=3
rate=20000
megabytes=50
while getopts "r:k:m:" opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    k) rate=$OPTARG ;;
    m) megabytes=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
# shellcheck source=bench/whole_run.sh
. "$top/bench/whole_run.sh"
whole_run_setup downtime "${1:-build}" --rate "$rate"
# The package's contents, made once: the module's executable of random bytes
# (so the package is as large as it) and one small metadata script.
mkdir -p "$work/content"
head -c "$((megabytes << 20))" /dev/urandom >"$work/content/VXTrade.exe"
echo "CREATE TABLE DOWNTIME_ITEMS (ID INTEGER);" >"$work/content/01_DOWNTIME.SQL"

# One run of KIND on a fresh installation; prints its downtime in seconds.
one_run() {
  local kind=$1 n=$2
  local inst=$work/inst-$kind-$n app=$work/app-$kind-$n
  "$top/scripts/test-installation" "$inst" --update-server "$url" \
    --public-key "$(cat "$work/maker.pub")" >"$work/env"
  (
    set -a
    # shellcheck disable=SC1091
    . "$work/env"
    set +a
    echo "trade 1.0" >"$inst/server/VXTrade.exe"
    # The stand-in server program notes when it is started, and how.
    printf '#!/bin/sh\necho "$(date +%%s.%%N) $*" >> "$(dirname "$0")/calls.txt"\n' \
      >"$inst/server/vxserver"
    # renoval runs from a folder of its own, where the local package lies.
    mkdir -p "$app"
    cp "$build/src/startup/renoval" "$app/renoval"
    local package=$work/www/trade-$kind-$n.7z address=${url}trade-$kind-$n.7z
    (cd "$work/content" && "$publish" package --password-env RENOVAL_PACKAGE_PASSWORD \
      --out "$package" VXTrade.exe 01_DOWNTIME.SQL >/dev/null)
    if [ "$kind" = local ]; then
      mv "$package" "$app/trade-local.7z"
      package=$app/trade-local.7z
      address=trade-local.7z
    fi
    "$publish" list --settings "$RENOVAL_CONFIG" --sign-key "$work/maker.key" \
      --product "subid=1 version=1.1.0.0 url=$address file=$package" \
      --out "$work/www/UPDATE.XML"
    export XDG_DATA_HOME=$work/xdg XDG_CONFIG_HOME=$work/xdg QT_QPA_PLATFORM=offscreen
    if [ "$kind" = prefetched ]; then
      status=0
      timeout 1800 "$app/renoval" --download >"$work/ahead.out" 2>&1 || status=$?
      [ "$status" = 100 ] || { echo "downtime: --download ended with $status" >&2; cat "$work/ahead.out" >&2; exit 1; }
    fi
    timeout 1800 "$app/renoval" >"$work/run.out" 2>&1 ||
      { echo "downtime: the $kind run failed" >&2; tail -n 30 "$work/run.out" >&2; exit 1; }
    [ "$(stat -c %s "$inst/server/VXTrade.exe")" = $((megabytes << 20)) ] ||
      { echo "downtime: the $kind run did not install the executable" >&2; exit 1; }
    awk '$2 == "quit" { q = $1 } $2 == "start" { s = $1 } END { printf "%.3f\n", s - q }' \
      "$inst/server/calls.txt"
  )
  rm -rf "$inst" "$app" "$work"/www/trade-*.7z
}

declare -A total=([download]=0 [prefetched]=0 [local]=0)
for n in $(seq "$rounds"); do
  for kind in download prefetched local; do
    seconds=$(one_run "$kind" "$n")
    echo "round $n $kind: downtime ${seconds} s"
    total[$kind]=$(awk -v a="${total[$kind]}" -v b="$seconds" 'BEGIN { print a + b }')
  done
done
for kind in download prefetched local; do
  awk -v k="$kind" -v t="${total[$kind]}" -v r="$rounds" 'BEGIN { printf "%s: mean downtime %.2f s\n", k, t / r }'
done
printf 'package %s MB at %s KB/s\n' "$megabytes" "$rate"
awk -v p="${total[prefetched]}" -v l="${total[local]}" 'BEGIN { printf "ratio %.2f\n", p / l }'
