#!/usr/bin/env bash
# Runs a Windows program that ends its process while other threads of it still run, under
# Wine, and once more if Wine's own process crashed in that ending.
#   tools/wine-exit-run.sh WINE [WINE_ARGUMENT...] PROGRAM [ARGUMENT...]
# (WINE and its arguments: the command that runs a Windows program, the builds' emulator.)
# 32-bit Wine 8 sometimes dies of SIGSEGV in its own code while it ends the other threads of a
# process at the process's end: a thread being ended takes a second signal, whose handler reads
# the thread's state that is already gone (about 5 in 1,000 runs of a process that streams, on
# two cores). A crash in the program's own code does not look like that: Wine ends the program
# with the exception's code (an access violation exits with 5). So only a SIGSEGV of Wine's
# process (status 139) runs the program again, once, and only the last run's output is shown.
set -u
wine=$1
shift
output=$("$wine" "$@" 2>&1)
status=$?
if [ "$status" -ne 139 ]; then
  printf '%s\n' "$output"
  exit "$status"
fi
echo "Wine's process crashed (SIGSEGV) while it ended the program's threads; running it once more"
"$wine" "$@"
status=$?
[ "$status" -ne 139 ] || echo "Wine's process crashed again"
exit "$status"
