#!/bin/sh
# Runs a Windows test program in a Wine prefix made for it alone, with a service manager no
# other test shares, and ends that prefix afterwards.
#   run_in_own_manager.sh <prefix> <wine> <program> [argument...]
# For the cases that kill a service's own process: Wine's service manager is then left with
# a service whose process is gone (and at times its launcher still running), and may answer
# no later test of its prefix. ZANDREL_RUN_KILL_TESTS tells the program it may run them.
prefix=$1
wine=$2
shift 2
in_prefix="$(dirname "$0")/../service_runtime/run_in_service_prefix.sh"
# A prefix left by an earlier run is ended before it goes, so that no server of it lives on.
"$in_prefix" "$prefix" "$wine" stop
rm -rf "$prefix" "$prefix.trace"
ZANDREL_RUN_KILL_TESTS=1
export ZANDREL_RUN_KILL_TESTS
"$in_prefix" "$prefix" "$wine" "$@"
status=$?
"$in_prefix" "$prefix" "$wine" stop
exit $status
