#!/bin/sh
# The readers of registry_settings.h take a value only at the time its row names: the
# right reader compiles, each wrong one fails with its own message.
#   check_reading_times.sh <compiler> <source root> <file> [flag...]
compiler=$1
root=$2
file=$3
shift 3
out=$(mktemp)
failed=0
if ! "$compiler" -std=c++17 -fsyntax-only -I"$root" "$@" "$file" >"$out" 2>&1; then
  echo "the readers at their rows' times do not compile:"; cat "$out"; failed=1
fi
for case in "1 comes from ReadServiceSettings" "2 only a value read at each service start"; do
  number=${case%% *}
  words=${case#* }
  if "$compiler" -std=c++17 -fsyntax-only -I"$root" "$@" -DREAD_AT_THE_WRONG_TIME="$number" \
      "$file" >"$out" 2>&1; then
    echo "case $number compiled: a value was read at a time its row does not name"; failed=1
  elif ! grep -q "$words" "$out"; then
    echo "case $number failed without the message \"$words\":"; cat "$out"; failed=1
  fi
done
rm -f "$out"
[ "$failed" -eq 0 ] && echo "reading times: the right reader compiles, both wrong ones do not"
exit "$failed"
