#!/usr/bin/env bash
# Downloading many updates side by side with lftp, in the same run against
# the same server: zrnupdate download of an update tree of FILES update
# files (all nine chart sets) from pyftpdlib on 127.0.0.1, packed into
# Updates.BaZ as the wizard does, against lftp fetching the same files with
# mget over one control connection, the two by turns. Prints both times
# (best of RUNS) and their ratio.
# Usage: bench/download_compare.sh [BUILD_DIR] [RUNS] [FILES]
# BUILD_DIR defaults to the release build (cmake --preset release; cmake
# --build --preset release --target zrnupdate).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${2:-3}
files=${3:-320}
zrnupdate=$build/src/updatewizard/zrnupdate
[ -x "$zrnupdate" ] || { echo "not built: $zrnupdate" >&2; exit 2; }
command -v lftp >/dev/null || { echo "lftp is not installed" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/download-bench-XXXXXX")
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. bench/bench_lib.sh
export ZARNAVIS_HOME=$work/home
mkdir -p "$ZARNAVIS_HOME" "$work/usb" "$work/lftp"

# Update-sized files (1 to 24 KB of little-compressible data) named for the
# nine sets, and an index.
/usr/bin/python3 - "$work/root/pub/baz/2003" "$files" <<'PY'
import os, random, sys
out, count = sys.argv[1], int(sys.argv[2])
os.makedirs(out)
codes = ["NNZK_", "1801", "1803", "1805", "1807", "1809", "1810", "1811", "1812"]
rnd = random.Random(7)
for i in range(count):
    name = "%s%03d.%s" % (codes[i % len(codes)], i, "120" if i % 2 else "240")
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes(rnd.getrandbits(8) for _ in range(rnd.randint(1024, 24 * 1024))))
with open(os.path.join(out, "baz.idx"), "wb") as f:
    f.write(bytes(12 * 40))
PY

/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p 0 -d "$work/root" >"$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(grep -o 'on 127.0.0.1:[0-9]*' "$work/server.log" | head -1 | cut -d: -f2 || true)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "pyftpdlib did not start" >&2; cat "$work/server.log" >&2; exit 1; }

run_zrnupdate() {
  rm -f "$work/usb/Updates.BaZ"
  "$zrnupdate" --server "127.0.0.1:$port" download "$work/usb" </dev/null
}
run_lftp() {
  rm -rf "$work/lftp" && mkdir "$work/lftp"
  lftp -e "set net:max-retries 1; set ftp:passive-mode on; cd /pub/baz/2003; lcd $work/lftp; mget *.idx *.120 *.240; bye" \
    "ftp://anonymous:bench@127.0.0.1:$port" >/dev/null
}

run_zrnupdate >/dev/null
got=$(unzip -Z1 "$work/usb/Updates.BaZ" | wc -l)
[ "$got" -eq $((files + 1)) ] || { echo "Updates.BaZ holds $got files, expected $((files + 1))" >&2; exit 1; }
run_lftp
[ "$(ls "$work/lftp" | wc -l)" -eq $((files + 1)) ] || { echo "lftp fetched too few" >&2; exit 1; }

read -r t_zrn t_lftp < <(best_by_turns run_zrnupdate run_lftp)
bytes=$(du -sb "$work/root/pub/baz/2003" | cut -f1)
echo "$((files + 1)) files, $bytes bytes, pyftpdlib on 127.0.0.1:$port"
printf "zrnupdate download %8.3f s\n" "$t_zrn"
printf "lftp mget          %8.3f s\n" "$t_lftp"
ratio_line "ratio zrnupdate/lftp" "$t_zrn" "$t_lftp" 1.0
