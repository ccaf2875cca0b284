#!/usr/bin/env bash
# The launcher on Linux, shown step by step: an installation is laid out with the Java test
# server and the machine's JDK; "zandrel start" runs the server inside its own process in
# the background, with a stand-in service manager socket that shows when readiness is
# signalled; "zandrel status" queries it, real Java code answers HTTP, "zandrel stop" ends it.
#   tests/demo_linux.sh <directory of the built programs> <directory for the demo installation>
set -euo pipefail
bin=$(realpath "$1")
demo=$(realpath -m "$2")
jdk=${ZANDREL_TEST_JDK:-/usr/lib/jvm/java-17-openjdk-amd64}

source "$(dirname "$0")/demo_steps.sh"
# Waits for a condition with a generous limit; the limit means "did not finish".
wait_for() {
  local what=$1
  shift
  for _ in $(seq 1 1200); do
    "$@" && return 0
    sleep 0.1
  done
  echo "did not finish: $what"
  exit 1
}

rm -rf "$demo"
mkdir -p "$demo/bin" "$demo/config" "$demo/lib"
cp "$bin/zandrel" "$demo/bin/"
cp "$bin/zandrel-test-server.jar" "$demo/lib/"
read -r http shutdown < <(free_ports)
cat > "$demo/config/application.properties" <<PROPERTIES
zandrel.httpPort=$http
zandrel.shutdownPort=$shutdown
zandrel.host=localhost
zandrel.ip=127.0.0.1
PROPERTIES
cat > "$demo/config/jvm.config" <<CONFIG
java.home=$jdk
java.args=-Xmx128m -Dzandrel.test.mainSleepMs=1000
java.class.path=..\\lib
CONFIG
echo "== installation in $demo"
(cd "$demo" && find . -type f | sort)
echo "== config/jvm.config"
cat "$demo/config/jvm.config"

# The service manager's side of readiness: a datagram socket that prints what it receives.
socket_path=$demo/notify.sock
python3 -u -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
message = s.recv(4096).decode()
print(time.strftime("%H:%M:%S"), "service manager socket received:", message.replace("\n", " "))
' "$socket_path" > "$demo/notify.out" &
notify_pid=$!
wait_for "the socket to appear" test -S "$socket_path"

say env NOTIFY_SOCKET="$socket_path" "$demo/bin/zandrel" start "&"
echo "$(date +%H:%M:%S) started"
NOTIFY_SOCKET=$socket_path "$demo/bin/zandrel" start > "$demo/start.out" 2>&1 &
launcher_pid=$!
wait_for "the readiness message" test -s "$demo/notify.out"
cat "$demo/notify.out"
wait "$notify_pid" || true

run 0 "$demo/bin/zandrel" status
say curl -s "http://127.0.0.1:$http/"
curl -s "http://127.0.0.1:$http/"
run 0 "$demo/bin/zandrel" stop
code=0
wait "$launcher_pid" || code=$?
echo
echo "== output of zandrel start"
cat "$demo/start.out"
echo "[exit code $code]"
[ "$code" = 0 ] || { echo "expected exit code 0"; exit 1; }
run 0 "$demo/bin/zandrel" status
