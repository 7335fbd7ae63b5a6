# Sourced by the build scripts: runs one long step with its output in a log, and says
# every 15 seconds how long it has run and the log's last line, so a first build that
# takes minutes is never silent.
# Usage: long_step WHO LOG COMMAND...   (the command's status is the step's)
long_step() {
  who=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 &
  step=$!
  started=$(date +%s)
  while kill -0 "$step" 2>/dev/null; do
    # Waits up to 15 seconds, less when the step ends first.
    i=0
    while [ $i -lt 15 ] && kill -0 "$step" 2>/dev/null; do
      sleep 1
      i=$((i + 1))
    done
    kill -0 "$step" 2>/dev/null || break
    last=$(tail -n 1 "$log" 2>/dev/null | tr -d '\r' | cut -c1-70)
    echo "$who: ... $(($(date +%s) - started)) s${last:+: $last}"
  done
  wait "$step"
}
