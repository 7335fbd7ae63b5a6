# Sourced by scripts that need a private X server. start_xvfb [Xvfb options] starts
# Xvfb on a display number the server picks itself (-displayfd), so no number is
# guessed and no other server can answer in its place; it sets DISPLAY and xvfb (the
# server's pid), and fails when the server does not come up.
start_xvfb() {
  _xvfb_dir=$(mktemp -d)
  mkfifo "$_xvfb_dir/number"
  Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$_xvfb_dir/number" >/dev/null 2>&1 &
  xvfb=$!
  # The read ends with the number's line, or empty when the server ends first.
  _xvfb_n=""
  read -r _xvfb_n <"$_xvfb_dir/number" || true
  rm -rf "$_xvfb_dir"
  if [ -z "$_xvfb_n" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$_xvfb_n"
  export DISPLAY
}
