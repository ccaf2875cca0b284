#!/bin/sh
# Runs a test program with its Linux standard error going to a fresh file, named to the
# program in ZANDREL_TRACE_FILE. Under Wine the debug trace of every program a test starts
# lands on that standard error (not in the pipes the test reads), so this is where a test
# finds what its children handed to the event log. The program's own complaints are
# passed on to the real standard error afterwards.
trace=$(mktemp "${TMPDIR:-/tmp}/zandrel-trace.XXXXXX") || exit 1
ZANDREL_TRACE_FILE=$trace
export ZANDREL_TRACE_FILE
"$@" 2>"$trace"
status=$?
grep -v -E '^[0-9a-f]+:(fixme|err|warn|trace):' "$trace" >&2
rm -f "$trace"
exit $status
