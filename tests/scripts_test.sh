#!/usr/bin/env bash
# Holds every script of tools/ and bench/run to how a command answers its arguments: -h and
# --help print its usage on standard output with status 0, an argument that it does not take
# prints the usage on the error output with status 2, and neither starts any work. Each runs
# with only the commands that reading its arguments needs on the PATH, so a script that went on
# to its work would stop at its first other command, with status 127.
#
#   scripts_test.sh SOURCE_DIRECTORY
set -euo pipefail
root=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
for command in bash dirname sed; do
  ln -s "$(command -v "$command")" "$scratch/bin/$command"
done

cd "$root"
scripts=(bench/run)
for file in tools/*; do
  [ -f "$file" ] && [ -x "$file" ] && scripts+=("$file")
done
# The scripts that must be there; a new one is found by itself.
for script in tools/check tools/lint tools/install-deps; do
  [[ " ${scripts[*]} " == *" $script "* ]] || {
    echo "$script is missing or not executable" >&2
    exit 1
  }
done

failures=0
# expect SCRIPT ARGUMENT STATUS STREAM: runs SCRIPT with ARGUMENT alone and demands STATUS, the
# usage at the start of STREAM (stdout or stderr), its synopsis on no other line, and nothing on
# the other stream.
expect() {
  local script=$1 argument=$2 status=$3 stream=$4 actual=0 other=stderr problem= synopsis
  [ "$stream" = stderr ] && other=stdout
  env -i PATH="$scratch/bin" HOME="$scratch" "$script" "$argument" >"$scratch/stdout" \
    2>"$scratch/stderr" || actual=$?
  if [ "$actual" -ne "$status" ]; then
    problem="status $actual, not $status"
  elif ! grep -q "^usage: $script\b" "$scratch/$stream"; then
    problem="no usage on $stream"
  elif [ -s "$scratch/$other" ]; then
    problem="something on $other"
  else
    synopsis=$(sed -n '/^usage: /{s///p;q}' "$scratch/$stream")
    [ "$(sed 's/^[[:space:]]*//' "$scratch/$stream" | grep -cxF -- "$synopsis")" -eq 0 ] ||
      problem="the synopsis again below the usage line"
  fi
  [ -z "$problem" ] && return 0
  echo "== $script $argument: $problem; its stdout, then its stderr:" >&2
  cat "$scratch/stdout" "$scratch/stderr" >&2
  failures=$((failures + 1))
}

for script in "${scripts[@]}"; do
  expect "$script" --help 0 stdout
  expect "$script" -h 0 stdout
  expect "$script" --no-such-option 2 stderr
  expect "$script" no-such-word 2 stderr
done
echo "${#scripts[@]} scripts, $failures failures"
[ "$failures" -eq 0 ]
