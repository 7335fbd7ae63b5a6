# Sourced by the scripts that build libjpeg-turbo and giflib themselves (for Windows, and
# instrumented for fuzzing). fetch_picture_sources DEPS WHO empties DEPS, makes its src/,
# lib/ and include/ folders, fetches Debian's source packages into src/ and sets
# jpeg_src and gif_src; WHO names the caller in its message should that fail.
# gif_files lists giflib's library sources (its makefile builds for the host only).
gif_files="dgif_lib egif_lib gifalloc gif_err gif_hash openbsd-reallocarray quantize"
fetch_picture_sources() {
  rm -rf "$1"
  mkdir -p "$1/src" "$1/lib" "$1/include"
  (cd "$1/src" && apt-get source -qq libjpeg-turbo giflib >/dev/null 2>&1) || {
    echo "$2: apt-get source failed (is there a deb-src line? scripts/deps.sh adds one)" >&2
    exit 1
  }
  jpeg_src=$(find "$1/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)
  gif_src=$(find "$1/src" -maxdepth 1 -type d -name 'giflib-*' | head -1)
}
