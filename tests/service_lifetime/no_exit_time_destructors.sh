#!/bin/sh
# no_exit_time_destructors.sh NM KNOWN OBJECT-OR-ARCHIVE...
# Fails when an object of the service wrapper registers a destructor that runs at the
# process's exit (an atexit or __cxa_atexit reference: a namespace-scope or function-local
# static with a destructor). The exit runs them while the stop, supervision and copy
# threads may still run, and a static std::mutex's destructor frees the lock the thread
# is about to release (the heap corruption that crashed the wrapper after its last
# report). KNOWN is a space-separated list of object names still waiting for their fix.
nm=$1
known=$2
shift 2
# CMake hands a target's objects over as one ;-separated argument.
set -- $(printf '%s\n' "$@" | tr ';' ' ')
found=$("$nm" -A "$@" 2>/dev/null | grep -E ' U (atexit|__cxa_atexit|_onexit)$' |
  sed -E 's/^[^:]*:([^:]*):.*/\1/; s/^([^:]*):.*/\1/' | xargs -n1 basename | sort -u)
status=0
for object in $found; do
  case " $known " in
    *" $object "*) echo "known, still to be removed: $object" ;;
    *) echo "registers an exit-time destructor: $object"; status=1 ;;
  esac
done
for object in $known; do
  echo "$found" | grep -qx "$object" || { echo "no longer registers one, drop it from the list: $object"; status=1; }
done
[ $status -eq 0 ] && echo "no other object registers an exit-time destructor"
exit $status
