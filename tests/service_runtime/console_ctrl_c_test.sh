#!/bin/sh
# Ctrl+C in console mode: a Linux SIGINT to the wrapper's Wine process arrives as
# CTRL_C_EVENT; the stop sequence runs the launcher's stop command (here the recording
# stand-in, which lets the running one end with 0) and the wrapper ends with exit code 0.
#   console_ctrl_c_test.sh <bin directory> <Wine prefix> <wine>
bin=$1
WINEPREFIX=$2
wine=$3
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
dir=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-ctrlc.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/bin"
cp "$bin/zandrelsvc.exe" "$dir/bin/zandrelsvc.exe" &&
  cp "$bin/zandrel_recording_launcher.exe" "$dir/bin/zandrel.exe" || exit 1
name=ZrtCtrlC$$
"$wine" "$dir/bin/zandrelsvc.exe" -console "$name" >"$dir/out.txt" 2>"$dir/err.txt" &
pid=$!
# Waits for the start itself; the limit (120 s) only catches a start that never comes.
started=no
for _ in $(seq 1200); do
  if grep -q "recording launcher started" "$dir/out.txt" 2>/dev/null; then started=yes; break; fi
  sleep 0.1
done
if [ $started = no ]; then
  echo "the launcher did not finish starting:"; tr -d '\r' <"$dir/out.txt"; kill -9 $pid; exit 1
fi
kill -INT $pid
wait $pid
status=$?
out=$(tr -d '\r' <"$dir/out.txt")
echo "$out"
fail=0
[ $status -eq 0 ] || { echo "exit status $status, not 0"; fail=1; }
echo "$out" | grep -qx "Stop exit code is 0." || { echo "no stop exit code line"; fail=1; }
echo "$out" | grep -q "CreateProcess: .*zandrel.exe -nohup -stop \"" ||
  { echo "no stop command line"; fail=1; }
[ "$(grep -c '^launch ' "$dir/bin/recorded-launches.txt")" -eq 2 ] ||
  { echo "not one start and one stop:"; cat "$dir/bin/recorded-launches.txt"; fail=1; }
exit $fail
