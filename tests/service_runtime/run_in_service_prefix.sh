#!/bin/sh
# Runs a Windows test program in the service runtime tests' own Wine prefix, whose service
# manager writes the event-log trace of every service it starts into one file.
#   run_in_service_prefix.sh <prefix> <wine> <program> [argument...]
# <wine> is the build's Wine (with its fixed address-space layout), which also starts the
# prefix, so that the service manager and every service it starts keep that layout.
# Under Wine a service's debug channels and Linux standard error are those of the process
# that started the prefix, so the prefix is started here with the advapi and eventlog
# channels on and its standard error in <prefix>.trace; the tests find the events of
# their own services there. The prefix is made on first use and kept up for five minutes
# after its last program (wineserver -p300), so that it ends by itself after the tests;
# run it with "stop" instead of a program to end it. No program runs unless the prefix
# has exactly one service manager.
prefix=$1
wine=$2
shift 2
WINEPREFIX=$prefix
export WINEPREFIX
if [ "$1" = "stop" ]; then
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  exit 0
fi
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  # The lock's descriptor is closed for every Wine program: the servers they start would
  # otherwise hold the lock for as long as the prefix lives.
  if [ ! -f "$prefix/system.reg" ]; then
    WINEDEBUG=-all "$wine" wineboot.exe -i >/dev/null 2>&1 9>&-
    # Its server must be gone before the traced one starts.
    wineserver -w 9>&-
  fi
  # Exits with 2, doing nothing, when the prefix is already up.
  if wineserver -p300 2>/dev/null 9>&-; then
    WINEDEBUG=-all,fixme+advapi,+eventlog "$wine" wineboot.exe >/dev/null 2>>"$prefix.trace" 9>&-
  fi
  "$(dirname "$0")/../one_service_manager.sh" "$prefix"
) 9>"$prefix.lock" || exit 1
ZANDREL_SERVICE_TRACE_FILE=$prefix.trace
export ZANDREL_SERVICE_TRACE_FILE
# The program's own start is recorded beside the build's other test programs'.
WINEDEBUG=-all exec "$(dirname "$0")/../run_windows_test.sh" "$(dirname "$prefix")/wine-runs" \
  "$wine" "$@"
