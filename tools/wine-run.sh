#!/usr/bin/env bash
# Runs a Windows program under Wine, and once more if Wine could not start it at all.
#   tools/wine-run.sh WINE PROGRAM [ARGUMENT...]
# The Windows builds' tests run through it (their cross-compiling emulator).
#
# When Wine's loader cannot map a program as the process's main image it hands the program to
# its start.exe, which tries once more through ShellExecuteEx; when that fails too, start.exe
# prints exactly this on standard output and exits with 1, before any of the program's own code
# has run:
#   Application could not be started, or no application associated with the specified file.
#   ShellExecuteEx failed: <reason>.
# On a busy machine (two cores, several Wine processes at once) it happens now and then to a
# program that runs well the next time. Only that output with that status runs the program
# again, at most once, and says so on standard error, where the failed start's own message goes
# too, so that standard output holds only what the program printed. A program that fails in its
# own code, or prints anything else, is never run again; its output and status pass unchanged.
set -u

readonly start_failure='Application could not be started, or no application associated with the specified file.'
readonly start_failure_reason='ShellExecuteEx failed: '

wine=$1
shift

# Copies standard input to standard output as it comes, unless its first line is start.exe's
# failure: then all of it goes to the file $1 and the function returns 3.
pass_unless_start_failure() {
  local first
  if ! IFS= read -r first; then
    printf '%s' "$first"  # nothing, or a last line without its end
    return 0
  fi
  if [ "${first%$'\r'}" != "$start_failure" ]; then
    printf '%s\n' "$first"
    cat
    return 0
  fi
  { printf '%s\n' "$first"; cat; } > "$1"
  return 3
}

# Whether the file holds start.exe's failure and nothing else (Windows line ends, blank lines).
only_start_failure() {
  local lines=()
  local line
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    [ -z "$line" ] || lines+=("$line")
  done < "$1"
  [ ${#lines[@]} -eq 2 ] && [ "${lines[0]}" = "$start_failure" ] &&
    [ "${lines[1]#"$start_failure_reason"}" != "${lines[1]}" ]
}

held=$(mktemp)
trap 'rm -f "$held"' EXIT

# Runs the program once; sets status, and not_started to 1 when Wine could not start it (its
# message then in $held, not printed).
run_once() {
  : > "$held"
  "$wine" "$@" | pass_unless_start_failure "$held"
  local statuses=("${PIPESTATUS[@]}")
  status=${statuses[0]}
  not_started=0
  if [ "${statuses[1]}" -eq 3 ]; then
    if [ "$status" -eq 1 ] && only_start_failure "$held"; then
      not_started=1
    else
      cat "$held"
    fi
  fi
}

run_once "$@"
if [ "$not_started" -eq 1 ]; then
  {
    echo "Wine could not start the program, before any of its code ran; starting it once more. Wine said:"
    tr -d '\r' < "$held"
  } >&2
  run_once "$@"
  if [ "$not_started" -eq 1 ]; then
    {
      echo "Wine could not start the program again. Wine said:"
      tr -d '\r' < "$held"
    } >&2
  fi
fi
exit "$status"
