# Sourced by the scripts that build libjpeg-turbo and giflib themselves (for Windows,
# instrumented for fuzzing, and for the editor page, with zlib and libpng). fetch_picture_sources DEPS WHO empties DEPS, makes its src/,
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

# fetch_source DIR PACKAGE WHO: Debian's source package PACKAGE unpacked into DIR; where
# the newest version cannot be fetched (a security update the mirror lacks), the newest
# one that can. Sets source_dir.
fetch_source() {
  for version in "" $(apt-cache showsrc "$2" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV); do
    if (cd "$1" && apt-get source -qq "$2${version:+=$version}" >/dev/null 2>&1); then
      source_dir=$(find "$1" -maxdepth 1 -type d -name "$2-*" | head -1)
      [ -n "$source_dir" ] && return 0
    fi
  done
  echo "$3: apt-get source $2 failed (is there a deb-src line? scripts/deps.sh adds one)" >&2
  exit 1
}
