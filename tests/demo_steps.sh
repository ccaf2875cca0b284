# Steps shared by the demos: each command is shown with its output and exit code.
# Sourced by tests/demo.sh and tests/demo_linux.sh, which set $demo first.
# Two distinct ports that were free a moment ago (both held until both are found).
free_ports() {
  python3 -c 'import socket; s=[socket.socket() for _ in (0, 1)]; [x.bind(("127.0.0.1", 0)) for x in s]; print(*(x.getsockname()[1] for x in s))'
}
say() { printf '\n$'; printf ' %q' "$@"; printf '\n'; }
# Runs a command, shows its output and exit code, and fails the demo on an unexpected code.
run() {
  local expected=$1
  shift
  say "$@"
  local code=0
  "$@" > "$demo/step.out" 2>&1 || code=$?
  tr -d '\r' < "$demo/step.out"
  # The launcher's status texts end without a line end.
  [ -n "$(tail -c 1 "$demo/step.out")" ] && echo
  echo "[exit code $code]"
  [ "$code" = "$expected" ] || { echo "expected exit code $expected"; exit 1; }
}
