#!/bin/sh
# Runs a command while one core is kept busy by a CPU-bound loop at nice 10, as a
# machine doing other things is (a browser, an indexer, an update); the loop is ended
# with the command, whatever its outcome. The command's exit code is kept.
# Usage: scripts/loaded.sh COMMAND [ARG...]
set -u
nice -n 10 sh -c 'while :; do :; done' &
busy=$!
trap 'kill $busy 2>/dev/null' EXIT INT TERM
"$@"
code=$?
kill $busy 2>/dev/null
wait $busy 2>/dev/null
exit $code
