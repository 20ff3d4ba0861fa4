#!/usr/bin/env bash
# Wall time of the run's download client against `curl -o FILE`, both
# fetching the same package from a server on loopback into a file of the
# same folder (the client as the run writes a package into its cache), side
# by side in one hyperfine run; each file is removed before each run.
#
#   bench/download_vs_curl.sh [-s MEGABYTES] [-r RUNS] [BUILD]
#
# BUILD is the build folder (default build), configured with
# -DRENOVAL_BENCH=ON so that bench/download_client exists. The package is
# served by tools/vx-update-server when it is built, else by Python's
# http.server bound to 127.0.0.1. The last line is `ratio X.XX` (client mean
# / curl mean).
set -euo pipefail
cd "$(dirname "$0")/.."

megabytes=200
runs=10
while getopts "s:r:" opt; do
  case $opt in
    s) megabytes=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=$(realpath "${1:-build}")
client=$build/bench/download_client
[ -x "$client" ] || {
  echo "download_vs_curl: build bench/download_client first (cmake -DRENOVAL_BENCH=ON)" >&2
  exit 2
}
command -v hyperfine >/dev/null || { echo "download_vs_curl: hyperfine is not installed" >&2; exit 2; }
command -v curl >/dev/null || { echo "download_vs_curl: curl is not installed" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/download-bench-XXXXXX")
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "$server_pid" ] || wait "$server_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

mkdir "$dir/data" "$dir/cache"
head -c "$((megabytes * 1024 * 1024))" /dev/urandom >"$dir/data/package.7z"

# Starts the server in the background and waits for the port it announces
# on standard output or standard error (a line naming 127.0.0.1:PORT or
# "port PORT").
port=
start_server() {
  "$@" >"$dir/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    port=$(grep -oE '127\.0\.0\.1:[0-9]+|[Pp]ort:? [0-9]+' "$dir/server.log" | head -1 |
      grep -oE '[0-9]+$' || true)
    [ -n "$port" ] && [ "$port" != 0 ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "download_vs_curl: the server did not announce its port:" >&2
  cat "$dir/server.log" >&2
  exit 1
}

update_server=$build/tools/vx-update-server/vx-update-server
if [ -x "$update_server" ]; then
  server=vx-update-server
  start_server "$update_server" --data "$dir/data" --port 0
else
  server="python3 http.server"
  start_server python3 -u -m http.server --bind 127.0.0.1 --directory "$dir/data" 0
fi
url=http://127.0.0.1:$port/package.7z
echo "serving ${megabytes} MB with $server at $url"

# Both must get the whole package before they are timed.
"$client" "$url" "$dir/cache/client.7z" >/dev/null
curl -fsS -o "$dir/cache/curl.7z" "$url"
cmp -s "$dir/data/package.7z" "$dir/cache/client.7z" ||
  { echo "download_vs_curl: the client's file differs from the package" >&2; exit 1; }

hyperfine --runs "$runs" --warmup 2 --export-json "$dir/result.json" \
  --prepare "rm -f '$dir/cache/curl.7z' '$dir/cache/client.7z'" \
  -n curl "curl -fsS -o '$dir/cache/curl.7z' '$url'" \
  -n download_client "'$client' '$url' '$dir/cache/client.7z'"

python3 - "$dir/result.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
curl, client = results["curl"], results["download_client"]
print(f"curl {curl['mean']:.3f} s, download client {client['mean']:.3f} s")
print(f"ratio {client['mean'] / curl['mean']:.2f}")
PY
