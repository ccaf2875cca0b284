#!/bin/bash
# Runs one Windows test program under Wine and records how its start went, so that a
# program that never started can be told from a test that failed.
#   run_windows_test.sh <record directory> <wine> <program> [argument...]
# The program runs once and its exit status is passed on unchanged: nothing here ever
# runs it a second time.
#
# Wine's loader, process and exception channels and every channel's errors are added to
# WINEDEBUG: a start that fails before the program is loaded says why only on an err
# line, which WINEDEBUG=-all hides. The run's Linux standard error, where Wine writes the
# trace of the program and of every child it starts, goes to a file of its own, named in
# ZANDREL_TRACE_FILE for the tests that read their children's traces. When the program
# ends, its standard error without those channels' lines is passed on.
#
# Every run adds one line to <record directory>/runs.log: the time, the Linux exit
# status, the milliseconds it took, the bytes the program wrote to standard output,
# whether Wine loaded the program at all, and the command line. A program that printed
# nothing keeps its trace in the record directory, and a note naming it (with its last
# lines) is printed; otherwise the trace is removed. A run that never returns here (ended
# by CTest's time limit) leaves its trace behind as well.
records=$1
wine=$2
shift 2
program=$1
mkdir -p "$records" || exit 1
name=$(basename "$program" .exe)
trace=$(mktemp "$records/$name.XXXXXX.trace") || exit 1
output=$(mktemp "$records/$name.XXXXXX.out") || exit 1

channels='^[0-9a-f]+:(trace:(loaddll|process|seh)|err:[^:]*):'
WINEDEBUG="${WINEDEBUG:--all},+loaddll,+process,+seh,err+all"
ZANDREL_TRACE_FILE=$trace
export WINEDEBUG ZANDREL_TRACE_FILE

started=$(date +%s%N)
"$wine" "$@" 2>"$trace" | tee "$output"
status=${PIPESTATUS[0]}
ended=$(date +%s%N)

grep -v -E "$channels" "$trace" >&2
bytes=$(wc -c <"$output")
rm -f "$output"
# Wine's loader names every module it loads (Loaded L"...\\name.exe" at ...): without
# the program's own line the program never started.
loaded="not loaded"
grep -q -i -F "\\$name.exe\" at " "$trace" && loaded=loaded
milliseconds=$(((ended - started) / 1000000))
printf '%s status %s, %s ms, %s bytes out, %s: %s\n' "$(date -u +%FT%T.%3N)" "$status" \
  "$milliseconds" "$bytes" "$loaded" "$*" >>"$records/runs.log"

if [ "$bytes" -eq 0 ]; then
  {
    echo "run_windows_test.sh: $name printed nothing: Linux exit status $status after" \
      "$milliseconds ms, program $loaded by Wine. Wine's trace of this run: $trace"
    tail -n 40 "$trace" | sed 's/^/  | /'
  } >&2
else
  rm -f "$trace"
fi
exit "$status"
