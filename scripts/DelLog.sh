#!/bin/sh
# Clears the log files of the "log" folder beside this script: a file that
# a running program still writes to is emptied, every other one removed.
set -u
dir="$(cd "$(dirname "$0")" && pwd)/log"
[ -d "$dir" ] || exit 0
open_files=$(find /proc/[0-9]*/fd -maxdepth 1 -lname "$dir/*" -printf '%l\n' 2>/dev/null | sort -u)
status=0
for f in "$dir"/*.log; do
  [ -f "$f" ] || continue
  if printf '%s\n' "$open_files" | grep -qxF "$f"; then
    : > "$f" || status=1
  else
    rm -f "$f" || status=1
  fi
done
exit $status
