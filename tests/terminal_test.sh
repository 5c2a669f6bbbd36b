#!/usr/bin/env bash
# Runs the program in a real terminal, a detached tmux session on a private socket: the menu and
# its prompt must be on screen while the program waits for an answer, which a pipe cannot show; a
# typed series gets its verdict; and Ctrl-D at a prompt ends the run with the farewell. A
# terminal goes on delivering keys after Ctrl-D, or goes away: the program's output must then be
# the bytes that the same keys give from a pipe that ends there. A terminal read as a series file
# ends where Ctrl-D ends it.
#
#   terminal_test.sh PROGRAM
set -euo pipefail
program=$1
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed: the terminal test is skipped"
  exit 77
fi

work=$(mktemp -d)
socket=$work/tmux.socket
terminal() { tmux -S "$socket" "$@"; }
trap 'terminal kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/input"

screen() { terminal capture-pane -p -t monotonic; }

# Waits up to ten seconds until the screen's last line that is not empty is exactly `$1`.
waitForLastLine() {
  local deadline=$((SECONDS + 10))
  while [ "$(screen | sed '/^$/d' | tail -n 1)" != "$1" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAILED waiting for a last line of \"$1\"; the screen:"
      screen
      exit 1
    fi
    sleep 0.1
  done
}

expectOnScreen() {
  if ! screen | grep -qxF -- "$1"; then
    echo "FAILED: no line \"$1\" on the screen:"
    screen
    exit 1
  fi
}

typeKeys() { terminal send-keys -t monotonic "$@"; }

# The shell around the program shows its exit status on a line of its own, since the farewell
# ends without a line break, and keeps the pane for the last look.
terminal -f /dev/null new-session -d -s monotonic -x 120 -y 40 -c "$work" \
  "$(printf '%q' "$program"); status=\$?; echo; echo \"[exit status \$status]\"; sleep 60"

# capture-pane drops trailing blanks, so the prompt "Choose: " shows as "Choose:".
waitForLastLine "Choose:"
expectOnScreen "1 - Read from file"
expectOnScreen "2 - Read from keyboard"
expectOnScreen "3 - Exit"

typeKeys 2 Enter
waitForLastLine "Number of elements:"
typeKeys 3 Enter
waitForLastLine "The 1st element:"
typeKeys 1 Enter
waitForLastLine "The 2nd element:"
typeKeys 5 Enter
waitForLastLine "The 3rd element:"
typeKeys 9 Enter
waitForLastLine "Again?"
expectOnScreen "Yes, the entire series is monotonically increasing. ( Your input was: [1, 5, 9] )"
expectOnScreen "1 - Back to menu"

typeKeys C-d
waitForLastLine "[exit status 0]"
if ! screen | grep -q 'Goodbye!$'; then
  echo "FAILED: no farewell after Ctrl-D:"
  screen
  exit 1
fi
# The sessions below write the program's output to a file, to compare it byte for byte with
# that of a pipe; the keys still come from the terminal. Each session leaves the exit status in
# its own file.
startRedirected() {
  local session=$1
  terminal new-session -d -s "$session" -x 120 -y 40 -c "$work" \
    "${2:-}$(printf '%q' "$program") ${3:-} >$session.out; echo \$? >$session.status; sleep 60"
}

# Waits up to ten seconds until the output file of session `$1` ends with `$2`.
waitForOutputEnd() {
  local deadline=$((SECONDS + 10))
  while [[ "$(cat "$work/$1.out" 2>/dev/null; echo .)" != *"$2." ]]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAILED waiting in $1 for the output to end with \"$2\"; it is:"
      cat "$work/$1.out"
      exit 1
    fi
    sleep 0.1
  done
}

# Waits up to ten seconds until session `$1` has ended.
waitForEnd() {
  local deadline=$((SECONDS + 10))
  until [ -s "$work/$1.status" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAILED: $1 did not end; its output:"
      cat "$work/$1.out"
      exit 1
    fi
    sleep 0.1
  done
}

# Waits until session `$1` has ended with status `$3`, 0 unless given, and printed what `$2` piped
# in gives.
expectPipedOutput() {
  waitForEnd "$1"
  (cd "$work" && printf '%b' "$2" | "$program" >"$1.piped") || true
  if [ "$(cat "$work/$1.status")" != "${3:-0}" ] || ! cmp -s "$work/$1.out" "$work/$1.piped"; then
    echo "FAILED: $1 ended with status $(cat "$work/$1.status") and this output:"
    cat -A "$work/$1.out"
    echo "where a pipe of the same keys gives:"
    cat -A "$work/$1.piped"
    exit 1
  fi
}

# Ctrl-D after a rejected answer at the main menu: no new wait for keys.
startRedirected rejected
waitForOutputEnd rejected "Choose: "
terminal send-keys -t rejected 7 C-d C-d
expectPipedOutput rejected '7'

# Ctrl-D right after the last element: the verdict, and no wait for a line to swallow.
startRedirected element
waitForOutputEnd element "Choose: "
terminal send-keys -t element 2 Enter
waitForOutputEnd element "Number of elements: "
terminal send-keys -t element 2 Enter
waitForOutputEnd element "The 1st element: "
terminal send-keys -t element 1 Enter
waitForOutputEnd element "The 2nd element: "
terminal send-keys -t element 5 C-d C-d
expectPipedOutput element '2\n2\n1\n5'

# The terminal goes away under a program that ignores the hang-up signal, as under nohup: its
# reads fail from then on, and so does the run.
startRedirected hangup "trap '' HUP; "
waitForOutputEnd hangup "Choose: "
terminal kill-session -t hangup
expectPipedOutput hangup '' 1

# The terminal as a series file, its name given: the loaded line shows before the first key, and
# the file ends at the first Ctrl-D at the start of a line, or the second in the middle of one, as
# it does for any other program that reads a terminal.
ln -s /dev/stdin "$work/input/keys.txt"
{
  echo '"input/keys.txt" loaded.'
  echo 'Yes, the entire series is monotonically increasing. ( Your input was: [1, 2, 3] )'
  echo
} >"$work/keys.expected"
for ending in line:Enter:C-d middle:C-d:C-d; do
  IFS=: read -r where first second <<<"$ending"
  session=keys-$where
  startRedirected "$session" "" keys
  waitForOutputEnd "$session" '"input/keys.txt" loaded.'$'\n'
  terminal send-keys -t "$session" 1 Space 2 Space 3 "$first" "$second"
  waitForEnd "$session"
  if [ "$(cat "$work/$session.status")" != 0 ] ||
    ! cmp -s "$work/$session.out" "$work/keys.expected"; then
    echo "FAILED: $session ended with status $(cat "$work/$session.status") and this output:"
    cat -A "$work/$session.out"
    exit 1
  fi
done

echo "the terminal sessions went as expected"
