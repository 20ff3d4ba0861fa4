# Shared by the benchmarks of whole update runs (sourced, not run): checks
# what they need, makes their working folder (removed on exit), starts the
# stand-in update server on a free port and makes the maker's signing key.
#
#   whole_run_setup NAME BUILD [vx-update-server options...]
#
# Sets: build, publish (vx-publish), work (the folder), url (the update
# server's address), server_pid. The maker's key is $work/maker.key, its
# public half in $work/maker.pub.
whole_run_setup() {
  local name=$1
  build=$(realpath "$2")
  shift 2
  for program in src/startup/renoval tools/vx-update-server/vx-update-server tools/vx-publish/vx-publish; do
    [ -x "$build/$program" ] || { echo "$name: build $program first" >&2; exit 2; }
  done
  "$top/scripts/firebird-server" status >/dev/null 2>&1 ||
    { echo "$name: start the Firebird server first (scripts/firebird-server start)" >&2; exit 2; }
  publish=$build/tools/vx-publish/vx-publish
  work=$(mktemp -d "${TMPDIR:-/tmp}/renoval-$name.XXXXXX")
  chmod 755 "$work"
  server_pid=
  trap whole_run_cleanup EXIT
  mkdir -p "$work/www"
  "$build/tools/vx-update-server/vx-update-server" --data "$work/www" --port 0 \
    --request-log "$work/requests.log" "$@" >"$work/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do grep -q '^listening on ' "$work/server.out" && break; sleep 0.1; done
  url=$(sed -n 's/^listening on //p' "$work/server.out" | head -1)
  [ -n "$url" ] || { echo "$name: the stand-in update server did not start" >&2; exit 1; }
  "$publish" keygen --out "$work/maker.key" >"$work/maker.pub"
}

whole_run_cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "$server_pid" ] || wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
