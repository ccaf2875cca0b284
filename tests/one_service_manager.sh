#!/bin/sh
# Checks that a running Wine prefix has exactly one service manager.
#   one_service_manager.sh <prefix>
# A program started while an earlier session of the prefix is still ending (for example
# right after "wineboot -i") gets a second services.exe beside the first; every
# service-manager call then goes to either of the two, and a service made through one
# is unknown to the other. The managers of a prefix are the services.exe processes whose
# environment names it. Prints why and exits with 1 unless there is exactly one.
prefix=$1
count=0
ids=""
for dir in /proc/[0-9]*; do
  [ "$(cat "$dir/comm" 2>/dev/null)" = services.exe ] || continue
  tr '\0' '\n' 2>/dev/null <"$dir/environ" | grep -qxF "WINEPREFIX=$prefix" || continue
  count=$((count + 1))
  ids="$ids ${dir#/proc/}"
done
[ "$count" -eq 1 ] && exit 0
if [ "$count" -eq 0 ]; then
  echo "The Wine prefix $prefix runs no service manager (services.exe); the tests cannot run." >&2
else
  echo "The Wine prefix $prefix runs $count service managers (services.exe, processes$ids)," \
    "so service-manager calls would go to either; end the prefix (WINEPREFIX=$prefix" \
    "wineserver -k) and run again." >&2
fi
exit 1
