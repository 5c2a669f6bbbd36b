#!/usr/bin/env bash
# Runs the program in a real terminal, a detached tmux session on a private socket: the menu and
# its prompt must be on screen while the program waits for an answer, which a pipe cannot show; a
# typed series gets its verdict; and Ctrl-D at a prompt ends the run with the farewell.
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
echo "the terminal session went as expected"
