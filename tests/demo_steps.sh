# Steps shared by the demos: each command is shown with its output and exit code.
# Sourced by tests/demo.sh and tests/demo_linux.sh, which set $demo first.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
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
