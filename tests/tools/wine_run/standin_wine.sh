#!/usr/bin/env bash
# Stands in for wine in the tests of tools/wine-run.sh and tools/wine-exit-run.sh: each start
# takes the next word of the plan in the file $STANDIN_PLAN and counts itself in $STANDIN_STARTS.
#   not-started   what Wine's start.exe prints when it cannot start a program, and its status 1
#   run:N         the program runs: its arguments and a few lines on standard output (Windows line
#                 ends, the last without one), one on standard error, then status N
#   crash         Wine's own process dies of SIGSEGV (status 139)
#   lookalike     the program itself prints start.exe's first line and more, then fails with 1
set -u
plan=($(cat "$STANDIN_PLAN"))
starts=$(( $(cat "$STANDIN_STARTS" 2>/dev/null || echo 0) + 1 ))
echo "$starts" > "$STANDIN_STARTS"
step=${plan[$((starts - 1))]:-missing}
case "$step" in
  not-started)
    printf 'Application could not be started, or no application associated with the specified file.\nShellExecuteEx failed: Internal error.\r\n\n'
    exit 1 ;;
  run:*)
    printf 'arguments:'
    printf ' [%s]' "$@"
    printf '\r\n[==========] 1 test ran\r\nlast line'
    echo "a line on standard error" >&2
    exit "${step#run:}" ;;
  crash)
    exit 139 ;;
  lookalike)
    printf 'Application could not be started, or no application associated with the specified file.\r\n'
    printf 'ShellExecuteEx failed: Internal error.\r\n[  FAILED  ] 1 test\r\n'
    exit 1 ;;
  *)
    echo "stand-in started more often than planned" >&2
    exit 99 ;;
esac
