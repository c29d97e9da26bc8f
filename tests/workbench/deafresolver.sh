#!/usr/bin/env bash
# Runs a program whose every name lookup hangs, as behind a name server that
# never answers: in a network namespace of its own, where the resolver's
# settings name 127.0.0.1 and a socket there takes every question and answers
# none. Start it in a user, network and mount namespace of its own:
#
#   unshare --user --map-root-user --net --mount deafresolver.sh PROGRAM ARGS...
#
# A SIGTERM goes on to the program; the script ends with the program, with
# its exit status, and takes the name server with it. Killed, it takes both.
set -euo pipefail
ip link set lo up
work=$(mktemp -d "${TMPDIR:-/tmp}/deafresolver.XXXXXX")
dns=
cleanup() {
    if [ -n "$dns" ]; then
        kill "$dns" 2>/dev/null || true
        wait "$dns" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# Long enough that every lookup outlasts the program.
printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:5\n' >"$work/resolv.conf"
mount --bind "$work/resolv.conf" "$(readlink -f /etc/resolv.conf)"
setpriv --pdeathsig KILL /usr/bin/python3 - "$work/listening" <<'PY' &
import socket, sys, time
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind(("127.0.0.1", 53))
tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
tcp.bind(("127.0.0.1", 53))
tcp.listen(16)
open(sys.argv[1], "w").close()
while True:
    time.sleep(3600)
PY
dns=$!
for _ in $(seq 200); do
    [ -e "$work/listening" ] && break
    kill -0 "$dns" 2>/dev/null || { echo "deafresolver.sh: the name server did not start" >&2; exit 1; }
    sleep 0.05
done
[ -e "$work/listening" ] || { echo "deafresolver.sh: the name server did not start" >&2; exit 1; }

setpriv --pdeathsig KILL "$@" &
program=$!
trap 'kill -TERM "$program" 2>/dev/null || true' TERM INT
status=0
wait "$program" || status=$?
# A signal cut the wait short: the program is still on its way out.
while kill -0 "$program" 2>/dev/null; do
    status=0
    wait "$program" || status=$?
done
exit "$status"
