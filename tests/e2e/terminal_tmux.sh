#!/usr/bin/env bash
# Runs orb as characters in a real tmux at 80 x 25 and 160 x 50: the texts a person reads, the
# pie's colours, keys, F1, a mouse report in the scan corner, the modes after the quit, and the
# automatic choice on this host (tests/e2e/terminal_tmux_test.py).
# Usage: terminal_tmux.sh ORB_BINARY SOURCE_DIR
set -u
. "$(dirname "$0")/common.bash"
skip_without python3 tmux
exec python3 "$(dirname "$0")/terminal_tmux_test.py" "$1" "$2"
