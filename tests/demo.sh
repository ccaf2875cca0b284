#!/usr/bin/env bash
# The main job, shown step by step: a server installation is laid out with the test Java
# runtime, the service wrapper installs and starts the service, which runs the launcher,
# which runs the server in its own process; the service is queried, the server answers,
# the service is stopped and removed.
#   tests/demo.sh <directory of the built programs> <directory for the demo installation>
#   tests/demo.sh --unpacked <directory of the built programs> <unpacked release package>
# With --unpacked the programs are the package's own: only the test runtime, the server's
# jar and the configuration are laid beside them. ZANDREL_DEMO_SERVICE names the service.
set -euo pipefail
: "${WINEPREFIX:?run this through ./dev.sh demo, which sets up the Wine prefix}"
export WINEDEBUG=${WINEDEBUG:--all}
unpacked=false
if [ "${1:-}" = --unpacked ]; then
  unpacked=true
  shift
fi
bin=$(realpath "$1")
demo=$(realpath -m "$2")
service=${ZANDREL_DEMO_SERVICE:-ZandrelDemo}
display="Zandrel Demo Server"
[ -n "${ZANDREL_DEMO_SERVICE:-}" ] && display="$display ($service)"

source "$(dirname "$0")/demo_steps.sh"

# A demo left behind by an interrupted run.
wine "$bin/zandrelsvc.exe" -remove "$service" >/dev/null 2>&1 || true

if ! $unpacked; then
  rm -rf "$demo"
  mkdir -p "$demo/bin"
  cp "$bin/zandrelsvc.exe" "$bin/zandrelsvcmsg.dll" "$bin/zandrel.exe" "$demo/bin/"
fi
mkdir -p "$demo/config" "$demo/lib" "$demo/jre/bin/server" "$demo/jre/lib"
# The test Java runtime, laid out like a real one.
cp "$bin/testjvm/jvm.dll" "$demo/jre/bin/server/"
: > "$demo/jre/bin/java.exe"
: > "$demo/jre/bin/java.dll"
printf -- '-server KNOWN\n' > "$demo/jre/lib/jvm.cfg"
: > "$demo/lib/zandrel-server.jar"
read -r http_port shutdown_port < <(free_ports)
cat > "$demo/config/application.properties" <<PROPS
zandrel.httpPort=$http_port
zandrel.shutdownPort=$shutdown_port
zandrel.host=localhost
zandrel.ip=127.0.0.1
PROPS
cat > "$demo/config/jvm.config" <<CONFIG
# The runtime beside the launcher's directory (..\jre) is used when java.home is not set.
java.args=-Xmx256m -Dzandrel.test.writeOut=2048 -Dzandrel.test.chunk=512
java.class.path=../lib
CONFIG
echo "Demo installation in $demo (HTTP port $http_port, shutdown port $shutdown_port)"
say cat config/jvm.config; cat "$demo/config/jvm.config"

cd "$demo"
run 0 wine bin/zandrelsvc.exe -install -serviceName "$service" -displayName "$display" \
  -serviceDescription "Runs the Zandrel server (demo)"
run 0 wine bin/zandrelsvc.exe -stoptimeout 60 "$service"
run 0 wine bin/zandrelsvc.exe -start "$service"
run 0 wine bin/zandrelsvc.exe -status "$display"
run 0 wine bin/zandrel.exe status
say curl "http://127.0.0.1:$http_port/"
python3 -c "import urllib.request; print(urllib.request.urlopen('http://127.0.0.1:$http_port/', timeout=5).read().decode().strip())"
run 0 wine bin/zandrelsvc.exe -stop "$service"
run 0 wine bin/zandrelsvc.exe -status "$service"
say ls logs
ls logs
say head -c 160 logs/zandrel-out.log
head -c 160 logs/zandrel-out.log | tr -d '\r'; echo
run 0 wine bin/zandrelsvc.exe -remove "$service"
