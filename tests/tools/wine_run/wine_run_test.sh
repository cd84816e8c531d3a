#!/usr/bin/env bash
# tools/wine-run.sh and tools/wine-exit-run.sh on a stand-in for wine whose starts follow a plan:
# a program is started again only when Wine could not start it, at most once, and says so; its
# own failures, and output that merely looks like Wine's, pass unchanged.
#   wine_run_test.sh TOOLS_FOLDER
set -u
tools=$1
here=$(cd "$(dirname "$0")" && pwd)
standin=$here/standin_wine.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export STANDIN_PLAN=$work/plan STANDIN_STARTS=$work/starts
failures=0

program_output=$'arguments: [program.exe] [two words]\r\n[==========] 1 test ran\r\nlast line'
lookalike_output=$'Application could not be started, or no application associated with the specified file.\r\nShellExecuteEx failed: Internal error.\r\n[  FAILED  ] 1 test\r\n'

# check WHAT PLAN STATUS STARTS STDOUT STDERR COMMAND...
# STDOUT is the exact text expected, or with a leading "~" an extended regular expression that a
# line of it matches; STDERR is such an expression, or empty for nothing at all.
check() {
  local what=$1 plan=$2 want_status=$3 want_starts=$4 want_stdout=$5 want_stderr=$6
  shift 6
  echo "$plan" > "$STANDIN_PLAN"
  rm -f "$STANDIN_STARTS"
  "$@" program.exe "two words" > "$work/stdout" 2> "$work/stderr"
  local status=$? starts
  starts=$(cat "$STANDIN_STARTS")
  local problems=()
  [ "$status" -eq "$want_status" ] || problems+=("status $status, not $want_status")
  [ "$starts" -eq "$want_starts" ] || problems+=("started $starts times, not $want_starts")
  if [ "${want_stdout#\~}" != "$want_stdout" ]; then
    grep -Eq "${want_stdout#\~}" "$work/stdout" || problems+=("standard output: $(cat "$work/stdout")")
  else
    # Byte for byte, line ends and all.
    cmp -s "$work/stdout" <(printf '%s' "$want_stdout") ||
      problems+=("standard output: $(od -c "$work/stdout" | head -20)")
  fi
  if [ -z "$want_stderr" ]; then
    [ ! -s "$work/stderr" ] || problems+=("standard error: $(cat "$work/stderr")")
  else
    grep -Eq "$want_stderr" "$work/stderr" || problems+=("standard error: $(cat "$work/stderr")")
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    failures=$((failures + 1))
    printf 'FAILED %s:\n' "$what"
    printf '  %s\n' "${problems[@]}"
  else
    printf 'ok %s\n' "$what"
  fi
}

run=(bash "$tools/wine-run.sh" "$standin")
exit_run=(bash "$tools/wine-exit-run.sh" "$tools/wine-run.sh" "$standin")

check "a program that runs passes through unchanged" "run:0" 0 1 "$program_output" \
  '^a line on standard error$' "${run[@]}"
check "a start that failed runs once more and says so" "not-started run:0" 0 2 "$program_output" \
  'could not start the program, before any of its code ran; starting it once more' "${run[@]}"
check "Wine's own message goes to standard error" "not-started run:0" 0 2 "$program_output" \
  '^ShellExecuteEx failed: Internal error\.$' "${run[@]}"
check "a second failed start fails and says so" "not-started not-started run:0" 1 2 "" \
  'could not start the program again' "${run[@]}"
check "the program's own failure is not run again" "run:1" 1 1 "$program_output" \
  '^a line on standard error$' "${run[@]}"
check "output that only looks like a failed start is the program's" "lookalike run:0" 1 1 \
  "$lookalike_output" '' "${run[@]}"
check "Wine's crash passes to the exit runner" "crash run:0" 139 1 "" '' "${run[@]}"
# The exit runner shows the last run's output only, its standard error among it.
check "the exit runner on the start runner: a failed start, then Wine's crash" \
  "not-started crash run:0" 0 3 "~^Wine's process crashed \(SIGSEGV\).*running it once more$" \
  '^a line on standard error$' "${exit_run[@]}"
check "the exit runner passes the program's own crash" "run:5" 5 1 '~^\[==========\] 1 test ran' '' \
  "${exit_run[@]}"
echo "$((9 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
