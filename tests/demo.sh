#!/usr/bin/env bash
# The main job, shown step by step: a server installation is laid out with the test Java
# runtime, the launcher starts the server in its own process, and the launcher's status
# and stop commands are used against it.
#   tests/demo.sh <directory of the built programs> <directory for the demo installation>
set -euo pipefail
bin=$(realpath "$1")
demo=$(realpath -m "$2")

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
say() { printf '\n$ %s\n' "$*"; }
run() { say "$*"; "$@" 2>&1 | tr -d '\r'; echo; }
wait_for_port() {
  for _ in $(seq 200); do
    python3 -c "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1',$1)))" && return 0
    sleep 0.1
  done
  return 1
}

rm -rf "$demo"
mkdir -p "$demo/bin" "$demo/config" "$demo/logs" "$demo/lib" "$demo/jre/bin/server" "$demo/jre/lib"
cp "$bin/zandrel.exe" "$demo/bin/"
# The test Java runtime, laid out like a real one.
cp "$bin/testjvm/jvm.dll" "$demo/jre/bin/server/"
: > "$demo/jre/bin/java.exe"
: > "$demo/jre/bin/java.dll"
printf -- '-server KNOWN\n' > "$demo/jre/lib/jvm.cfg"
: > "$demo/lib/zandrel-server.jar"
http_port=$(free_port)
shutdown_port=$(free_port)
while [ "$shutdown_port" = "$http_port" ]; do shutdown_port=$(free_port); done
cat > "$demo/config/application.properties" <<PROPS
zandrel.httpPort=$http_port
zandrel.shutdownPort=$shutdown_port
zandrel.host=localhost
zandrel.ip=127.0.0.1
PROPS
cat > "$demo/config/jvm.config" <<CONFIG
# The runtime beside the launcher's directory (..\jre) is used when java.home is not set.
java.args=-Xmx256m -Dzandrel.mode=demo
java.class.path=../lib
CONFIG
echo "Demo installation in $demo (HTTP port $http_port, shutdown port $shutdown_port)"
say "cat config/jvm.config"; cat "$demo/config/jvm.config"

say "wine bin/zandrel.exe start &"
(cd "$demo/bin" && wine ./zandrel.exe start > "$demo/logs/start.log" 2>&1; echo $? > "$demo/logs/start.exit") &
if ! wait_for_port "$http_port"; then
  echo "the server did not come up:"; tr -d '\r' < "$demo/logs/start.log"; exit 1
fi
tr -d '\r' < "$demo/logs/start.log"

run wine "$demo/bin/zandrel.exe" status
say "curl http://127.0.0.1:$http_port/"
python3 -c "import urllib.request; print(urllib.request.urlopen('http://127.0.0.1:$http_port/', timeout=5).read().decode().strip())"
run wine "$demo/bin/zandrel.exe" stop
for _ in $(seq 100); do [ -f "$demo/logs/start.exit" ] && break; sleep 0.1; done
echo "the start command returned with exit code $(cat "$demo/logs/start.exit")"
run wine "$demo/bin/zandrel.exe" status
[ "$(cat "$demo/logs/start.exit")" = 0 ]
