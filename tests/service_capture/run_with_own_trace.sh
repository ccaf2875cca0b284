#!/bin/sh
# Runs a Windows test program whose own event-log calls are traced by Wine, with its
# Linux standard error (where the trace goes) in a fresh file named to the program in
# ZANDREL_SERVICE_TRACE_FILE. The program's own complaints are passed on afterwards.
#   run_with_own_trace.sh <wine prefix> <wine> <program> [argument...]
prefix=$1
wine=$2
shift 2
trace=$(mktemp "${TMPDIR:-/tmp}/zandrel-capture-trace.XXXXXX") || exit 1
ZANDREL_SERVICE_TRACE_FILE=$trace
export ZANDREL_SERVICE_TRACE_FILE
WINEPREFIX=$prefix WINEDEBUG=-all,fixme+advapi,+eventlog "$wine" "$@" 2>"$trace"
status=$?
grep -v -E '^[0-9a-f]+:(fixme|err|warn|trace):' "$trace" >&2
rm -f "$trace"
exit $status
