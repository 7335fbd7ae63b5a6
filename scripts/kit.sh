#!/bin/sh
# Makes the publisher's kit, build-kit/setup-kit-VERSION.tar.gz: the three launchers as
# built, the builder (setup-builder, with its programs for Linux x86_64, glibc 2.17 and
# later), the example kit, the layout editor page and the publisher's guide. Unpacked
# anywhere, it makes a medium from the same inputs as make medium, the same bytes, with
# none of the build's tools: only a shell, coreutils and xorriso (osslsigncode to sign).
# VERSION is the commit's date (YYYY.MM.DD); the kit's date, which every medium built
# from it takes, is the commit's time. The archive is the same bytes from any checkout
# of the same commit.
# Usage: scripts/kit.sh [BUILD]
set -eu
umask 022
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/${1:-build}
if date=$(git -c safe.directory="$top" -C "$top" log -1 --format=%ct 2>/dev/null) && [ -n "$date" ]; then
  :
elif [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  date=$SOURCE_DATE_EPOCH
else
  echo "kit: no git commit to take the kit's date from: set SOURCE_DATE_EPOCH" >&2
  exit 1
fi
version=$(date -u -d "@$date" +%Y.%m.%d)
launchers=$top/build-launchers
TOOLS=1 SETUP_HOST_BUILD=$build "$top/scripts/launchers.sh" "$launchers"
"$top/scripts/editor.sh" >/dev/null

name=setup-kit-$version
stage=$top/build-kit/$name
rm -rf "$top/build-kit"
mkdir -p "$stage/bin" "$stage/launchers" "$stage/res" "$stage/docs"
cp "$top/scripts/medium.sh" "$stage/setup-builder"
cp "$launchers/bin/medium_check" "$launchers/bin/setup_pack" "$stage/bin/"
cp "$launchers/SETUP.x86_64" "$launchers/SETUP.aarch64" "$launchers/SETUP.EXE" "$stage/launchers/"
cp "$top/res/notice.gif" "$top/res/MAINICON.ico" "$stage/res/"
cp -R "$top/examples/publisher" "$stage/example"
cp "$top/build-editor/layout-editor.html" "$stage/"
cp "$top/docs/publishers.md" "$top/docs/carried.md" "$stage/docs/"
cp -R "$top/docs/pictures" "$stage/docs/"
echo "$date" > "$stage/kit.date"
cat > "$stage/README.txt" <<TXT
Setup launcher kit $version

Makes a product's medium (a folder and an ISO image) with the set-up launcher for
Windows (SETUP.EXE) and Linux (SETUP.x86_64, SETUP.aarch64), from your layout, artwork
and content. It needs a Linux machine (x86_64, glibc 2.17 or later) with xorriso, and
osslsigncode to sign SETUP.EXE; no compiler.

  ./setup-builder LAYOUT=example/layout.ini ARTWORK=example/artwork.png \\
      ARTWORK2X=example/artwork2x.png CONTENT=example/content \\
      COMPANY='Example Soft' PRODUCT='Example Product' VERSION=1.0 OUT=out

writes out/root/ (the medium's folder) and out/medium.iso. Draw your own layout in
layout-editor.html (open it in a browser); docs/publishers.md says every input and
rule, docs/carried.md how the launchers carry what you give them.
TXT
chmod 755 "$stage/setup-builder" "$stage/bin/"* "$stage/launchers/"*
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f ! -perm /111 -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$date" {} +
(cd "$top/build-kit" && tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$date" \
  -cf - "$name" | gzip -n -9 > "$name.tar.gz")
rm -rf "$stage"
echo "kit: $top/build-kit/$name.tar.gz ($(stat -c %s "$top/build-kit/$name.tar.gz") bytes)"
