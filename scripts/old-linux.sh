#!/bin/sh
# Builds the Linux launcher that goes on a medium, inside a Debian 11 (bullseye) root
# file system with its gcc 10 and static picture libraries, so that it needs no glibc
# symbol newer than 2.17 and starts on the old distributions a medium meets. The root
# is made once per folder with debootstrap, from the Debian mirror this machine's apt
# uses (DEBIAN_MIRROR to choose another); later builds reuse it and its build tree.
#
# The launcher for 64-bit ARM (aarch64) is cross-built in the same root, with bullseye's
# aarch64 gcc 10 and the arm64 libraries installed beside its own (multiarch, added to
# the root once): the same sources, compiler version and glibc floor (2.17 is also
# aarch64's first glibc), without emulating a whole ARM system to build.
#
# Usage: [TOOLS=folder] scripts/old-linux.sh FOLDER OUTPUT [OUTPUT_AARCH64]
#        scripts/old-linux.sh FOLDER --kit-root
# The second form makes FOLDER/kit-root once: a Debian 11 root with no compiler, only
# what a publisher's machine has (a shell, coreutils) and xorriso, where the kit's
# builder is tried.
# The launcher as built, carrying nothing (setup_pack writes a layout into copies of
# it), stripped, is written to OUTPUT (and the ARM one to OUTPUT_AARCH64). With TOOLS,
# the builder's own programs (medium_check and setup_pack, for x86_64, with libpng,
# libjpeg, giflib and the C++ runtime linked in) are written there too, for the kit.
# Needs root (or sudo) for debootstrap and chroot.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/progress.sh"
folder=$1
output=$2
output_arm=${3:-}
root=$folder/root
as_root=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "old-linux: needs root (or sudo) for chroot" >&2; exit 1; }
  as_root=sudo
fi
packages=g++,cmake,make,pkg-config,libx11-dev,libxext-dev,libxrandr-dev,libjpeg62-turbo-dev,libgif-dev

mirror() {
  if [ -n "${DEBIAN_MIRROR:-}" ]; then echo "$DEBIAN_MIRROR"; return; fi
  # The first Debian archive (not the security one) in apt's sources.
  { sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null
    sed -n 's/^deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]*\)\{0,1\}\([^[:space:]]*\).*/\2/p' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
  } | tr ' ' '\n' | grep -v -e security -e '^$' | head -1
}

if [ "$output" = --kit-root ]; then
  kit_root=$folder/kit-root
  [ -f "$kit_root/.ready" ] && exit 0
  echo "old-linux: making a Debian 11 root without a compiler, once: usually under a minute (log: $folder/kit-root.log)"
  url=$(mirror)
  [ -n "$url" ] || { echo "old-linux: no Debian mirror in apt's sources; set DEBIAN_MIRROR" >&2; exit 1; }
  $as_root rm -rf "$kit_root"
  mkdir -p "$folder"
  long_step old-linux "$folder/kit-root.log" \
    $as_root debootstrap --variant=minbase --include=xorriso bullseye "$kit_root" "$url" || {
    tail -20 "$folder/kit-root.log" >&2
    echo "old-linux: debootstrap failed (log: $folder/kit-root.log)" >&2
    exit 1
  }
  $as_root touch "$kit_root/.ready"
  exit 0
fi

if [ ! -f "$root/.ready" ]; then
  echo "old-linux: making a Debian 11 root to build in, once per folder: it downloads about 150 packages and usually takes 2 to 3 minutes (log: $folder/debootstrap.log)"
  command -v debootstrap >/dev/null || { echo "old-linux: debootstrap is missing (make deps)" >&2; exit 1; }
  url=$(mirror)
  [ -n "$url" ] || { echo "old-linux: no Debian mirror in apt's sources; set DEBIAN_MIRROR" >&2; exit 1; }
  $as_root rm -rf "$root"
  mkdir -p "$folder"
  long_step old-linux "$folder/debootstrap.log" \
    $as_root debootstrap --variant=minbase --include="$packages" bullseye "$root" "$url" || {
    tail -20 "$folder/debootstrap.log" >&2
    echo "old-linux: debootstrap failed (log: $folder/debootstrap.log)" >&2
    exit 1
  }
  $as_root touch "$root/.ready"
fi

# The builder's programs read PNG artwork: libpng's static library, added once.
if [ -n "${TOOLS:-}" ] && [ ! -f "$root/.png-ready" ]; then
  echo "old-linux: adding libpng to the root, once (log: $folder/png.log)"
  long_step old-linux "$folder/png.log" $as_root chroot "$root" /usr/bin/env -i \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends libpng-dev' || {
    tail -20 "$folder/png.log" >&2
    echo "old-linux: libpng could not be installed (log: $folder/png.log)" >&2
    exit 1
  }
  $as_root touch "$root/.png-ready"
fi

# The sources, at a fixed place inside the root: the same launcher from any checkout.
# The build there is kept, so a file is copied only where it differs, and gets the time
# of the copy: the build then remakes exactly what changed, whichever checkout built
# last (a copy with its checkout's own older time would leave a stale object behind).
staging=$folder/src.new
rm -rf "$staging"
mkdir -p "$staging"
tar -C "$top" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$staging" -xf -
$as_root mkdir -p "$root/src"
(cd "$root/src" && find . -type f) | while IFS= read -r f; do
  [ -f "$staging/$f" ] || $as_root rm -f "$root/src/$f"
done
(cd "$staging" && find . -type f) | while IFS= read -r f; do
  cmp -s "$staging/$f" "$root/src/$f" && continue
  $as_root mkdir -p "$(dirname "$root/src/$f")"
  $as_root cp "$staging/$f" "$root/src/$f"
done
rm -rf "$staging"
in_root() {
  $as_root chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C \
    SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-0}" "$@"
}
# One configuration for both machines: the same inputs, each build in its own folder.
build() {
  dir=$1
  shift
  in_root cmake -S /src -B "$dir" "$@" -DCMAKE_BUILD_TYPE=Release -DSETUP_TESTS=OFF >/dev/null
  in_root cmake --build "$dir" --target SETUP_bare -j"$(nproc)" >/dev/null
}
build /build
in_root strip --strip-all -o /build/SETUP.stripped /build/SETUP.bare
cp "$root/build/SETUP.stripped" "$output"
if [ -n "${TOOLS:-}" ]; then
  # The same configuration with libpng found, linked statically with zlib.
  in_root cmake -S /src -B /build-tools -DCMAKE_BUILD_TYPE=Release -DSETUP_TESTS=OFF -DSETUP_GLIBC_FLOOR=ON \
    -DPNG_LIBRARY=/usr/lib/x86_64-linux-gnu/libpng16.a \
    -DPNG_PNG_INCLUDE_DIR=/usr/include -DZLIB_LIBRARY=/usr/lib/x86_64-linux-gnu/libz.a >/dev/null
  in_root cmake --build /build-tools --target medium_check setup_pack -j"$(nproc)" >/dev/null
  mkdir -p "$TOOLS"
  for tool in medium_check setup_pack; do
    in_root strip --strip-all -o "/build-tools/$tool.stripped" "/build-tools/$tool"
    cp "$root/build-tools/$tool.stripped" "$TOOLS/$tool"
  done
fi
[ -n "$output_arm" ] || exit 0
if [ ! -f "$root/.arm64-ready" ]; then
  echo "old-linux: adding the aarch64 compiler and arm64 libraries to the root, once: usually about a minute (log: $folder/arm64.log)"
  # bullseye's libgif-dev cannot stand beside another machine's, so its arm64 files are
  # unpacked into a folder of their own, /arm64-gif, which the ARM build looks in first.
  long_step old-linux "$folder/arm64.log" in_root sh -c 'dpkg --add-architecture arm64 && apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      g++-aarch64-linux-gnu libx11-dev:arm64 libxext-dev:arm64 libxrandr-dev:arm64 \
      libjpeg62-turbo-dev:arm64 &&
    cd /tmp && apt-get download libgif-dev:arm64 && rm -rf /arm64-gif &&
    dpkg-deb -x libgif-dev_*_arm64.deb /arm64-gif && rm -f libgif-dev_*_arm64.deb' || {
    tail -20 "$folder/arm64.log" >&2
    echo "old-linux: the arm64 packages could not be installed (log: $folder/arm64.log)" >&2
    exit 1
  }
  $as_root touch "$root/.arm64-ready"
fi
build /build-aarch64 -DCMAKE_TOOLCHAIN_FILE=/src/cmake/aarch64-linux-gnu.cmake
in_root aarch64-linux-gnu-strip --strip-all -o /build-aarch64/SETUP.stripped /build-aarch64/SETUP.bare
cp "$root/build-aarch64/SETUP.stripped" "$output_arm"
