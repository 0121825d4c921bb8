#!/usr/bin/env bash
# Runs orb in a pseudo-terminal: pictures against the snapshot, keys and clicks, refusals without
# graphics or a terminal, and the terminal's modes after signals (tests/e2e/terminal_test.py).
# Usage: terminal.sh ORB_BINARY SOURCE_DIR
set -u
if ! command -v python3 >/dev/null; then
    echo "SKIP: python3 is not installed (scripts/test installs it)"
    exit 77
fi
exec python3 "$(dirname "$0")/terminal_test.py" "$1" "$2"
