#!/bin/sh
# Ctrl+C in console mode: a Linux SIGINT to the wrapper's Wine process arrives as
# CTRL_C_EVENT. The launcher is the scripted stand-in with a grandchild and a stop that
# takes it 3 s; the stop sequence runs its stop command, the launcher ends by itself, the
# grandchild is ended with it, and only then does the wrapper end, with exit code 0.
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
  cp "$bin/zandrel_scripted_launcher.exe" "$dir/bin/zandrel.exe" || exit 1
echo "grandchild start linger 3000 until-stop" >"$dir/bin/launcher-script.txt"
record=$dir/bin/launches.txt
name=ZrtCtrlC$$
"$wine" "$dir/bin/zandrelsvc.exe" -console "$name" >"$dir/out.txt" 2>"$dir/err.txt" &
pid=$!
# Waits for the start itself; the limit (120 s) only catches a start that never comes.
started=no
for _ in $(seq 1200); do
  if grep -q "^grandchild " "$record" 2>/dev/null; then started=yes; break; fi
  sleep 0.1
done
if [ $started = no ]; then
  echo "the launcher did not finish starting:"; tr -d '\r' <"$dir/out.txt"; kill -9 $pid; exit 1
fi
kill -INT $pid
wait $pid
status=$?
# The wrapper's end on the stand-in's clock: milliseconds since 1601.
ended=$(( $(date +%s%3N) + 11644473600000 ))
out=$(tr -d '\r' <"$dir/out.txt")
printf "%s\n" "$out"
cat "$record"
fail=0
[ $status -eq 0 ] || { echo "exit status $status, not 0"; fail=1; }
echo "$out" | grep -qx "Stop exit code is 0." || { echo "no stop exit code line"; fail=1; }
echo "$out" | grep -q "CreateProcess: .*zandrel.exe -nohup -stop \"" ||
  { echo "no stop command line"; fail=1; }
[ "$(grep -c '^start ' "$record")" -eq 1 ] && [ "$(grep -c '^stop ' "$record")" -eq 1 ] ||
  { echo "not one start and one stop"; fail=1; }
stopped=$(awk '$1 == "stop" { print $3 }' "$record")
launcherEnd=$(awk '$1 == "end" { print $3 }' "$record")
if [ -z "$launcherEnd" ] || [ -z "$stopped" ]; then
  echo "the launcher did not end by itself after its stop command"; fail=1
else
  [ $((launcherEnd - stopped)) -ge 3000 ] ||
    { echo "the launcher ended $((launcherEnd - stopped)) ms after its stop, not 3000 or more"; fail=1; }
  [ "$ended" -ge "$launcherEnd" ] || { echo "the wrapper ended before its launcher"; fail=1; }
fi
# The grandchild (and anything else of the tree) is gone once the wrapper has ended.
left=$(ps -eo args | grep -F "$(basename "$dir")" | grep -v grep)
[ -z "$left" ] || { echo "left running after the wrapper: $left"; fail=1; }
exit $fail
