#!/usr/bin/env bash
# The main job, shown step by step: a server installation is laid out, the server runs,
# and the launcher's status and stop commands are used against it.
#   tests/demo.sh <directory of the built programs> <directory for the demo installation>
set -euo pipefail
bin=$1
demo=$2

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
say() { printf '\n$ %s\n' "$*"; }
run() { say "$*"; "$@" 2>&1 | tr -d '\r'; echo; }

rm -rf "$demo"
mkdir -p "$demo/bin" "$demo/config" "$demo/logs"
cp "$bin/zandrel.exe" "$demo/bin/"
http_port=$(free_port)
shutdown_port=$(free_port)
cat > "$demo/config/application.properties" <<PROPS
zandrel.httpPort=$http_port
zandrel.shutdownPort=$shutdown_port
zandrel.host=localhost
zandrel.ip=127.0.0.1
PROPS
echo "Demo installation in $demo (HTTP port $http_port, shutdown port $shutdown_port)"

say "zandrel_test_server --properties config/application.properties &"
wine "$bin/zandrel_test_server.exe" --properties "$demo/config/application.properties" \
  > "$demo/logs/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q listening "$demo/logs/server.log" 2>/dev/null && break; sleep 0.1; done
cat "$demo/logs/server.log" | tr -d '\r'

run wine "$demo/bin/zandrel.exe" status
say "curl http://127.0.0.1:$http_port/"
python3 -c "import urllib.request,sys; print(urllib.request.urlopen('http://127.0.0.1:$http_port/', timeout=5).read().decode().strip())"
run wine "$demo/bin/zandrel.exe" stop
wait "$server"
echo "test server ended with exit code $?"
run wine "$demo/bin/zandrel.exe" status
