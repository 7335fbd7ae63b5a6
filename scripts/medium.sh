#!/bin/sh
# Builds a product's medium: one folder and one ISO 9660 image (Rock Ridge and Joliet)
# holding the launcher for Windows and for Linux, autorun files for both, and the
# product's files. A publisher's installer or layout and content, pictures and web
# address are build-time inputs, checked first: an input that would make a failing
# launcher is refused.
#
# Inputs (environment, or make medium VAR=...): INSTALLER (the demo's layout: the file
# that becomes Setup\setup qrb.exe), or LAYOUT and CONTENT (the publisher's own window
# and buttons, and the folder that becomes the medium's root); COMPANY, PRODUCT and
# VERSION (required, unless DEMO=1 builds the demo's medium with its stand-in installer
# and identity), ARTWORK (JPEG or PNG), ARTWORK2X (the artwork at twice the size, JPEG or
# PNG; the demo's artwork brings its own), NOTICE, ICON, URL, LABEL (the volume label), OUT
# (the folder, default build-medium), PLATFORMS ("linux windows" by default), OLD_LINUX
# (where the Linux launcher's Debian 11 root is kept, default build-old-linux).
# PREVIEW=1 runs the checks and writes the previews (layout-preview.png and
# artwork-shape.png in OUT) and nothing else.
#
# The launchers are built once, carrying nothing, into LAUNCHERS (default
# build-launchers, by scripts/launchers.sh), again only when a source changed since.
# The checked inputs are then written into copies of them by setup_pack, in a moment.
#
# The kit's setup-builder is this script: beside it stand the launchers as built
# (launchers/), the builder's programs (bin/), the defaults (res/) and the kit's date
# (kit.date), and the inputs come as NAME=value arguments.
set -eu
# What the build writes has the same modes whoever builds it.
umask 022
here=$(cd "$(dirname "$0")" && pwd)
if [ -f "$here/kit.date" ]; then
  kit=$here
  top=$here
else
  kit=""
  top=$(cd "$here/.." && pwd)
fi
# Inputs given as arguments (the kit's way), exactly as typed: no shell reads them again.
for arg in "$@"; do
  case ${arg%%=*} in
    DEMO | INSTALLER | COMPANY | PRODUCT | VERSION | ARTWORK | ARTWORK2X | NOTICE | ICON | URL | \
      LABEL | LAYOUT | CONTENT | SIGN_CERT | SIGN_KEY | SIGN_PKCS12 | SIGN_PASSWORD | \
      SIGN_TIMESTAMP | OUT | PLATFORMS | PREVIEW | SOURCE_DATE_EPOCH)
      [ "$arg" != "${arg%%=*}" ] || { echo "medium: '$arg' is not NAME=value" >&2; exit 2; }
      export "$arg" ;;
    *)
      echo "usage: $0 LAYOUT=layout.ini ARTWORK=art.png CONTENT=folder COMPANY=... PRODUCT=... VERSION=... [ARTWORK2X=...] [NOTICE=...] [ICON=...] [LABEL=...] [SIGN_CERT=... SIGN_KEY=...] [OUT=folder]" >&2
      echo "medium: '${arg%%=*}' is not an input" >&2
      exit 2 ;;
  esac
done
set --
# printf, not echo: a path keeps its backslashes as typed (dash's echo reads \t, \c).
abs() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
artwork=$(abs "${ARTWORK:-$top/res/background.jpg}")
# The artwork at twice the size, for dense screens; the demo's artwork brings its own.
artwork2x=""
if [ -n "${ARTWORK2X:-}" ]; then
  artwork2x=$(abs "$ARTWORK2X")
elif [ -z "${ARTWORK:-}" ]; then
  artwork2x=$top/res/background2x.jpg
fi
notice=$(abs "${NOTICE:-$top/res/notice.gif}")
icon=$(abs "${ICON:-$top/res/MAINICON.ico}")
url=${URL:-http://www.example.com/}
label=${LABEL:-SETUP}
company=${COMPANY:-}
product=${PRODUCT:-}
version=${VERSION:-}
if [ "${DEMO:-}" = 1 ]; then  # the demo's identity where none is given
  company=${company:-QRB Soft}
  product=${product:-QRB - Quick Report Builder}
  version=${version:-2.0}
fi
out=$(abs "${OUT:-$([ -n "$kit" ] && echo "$PWD" || echo "$top")/build-medium}")
platforms=${PLATFORMS:-linux windows}
case ${BUILD:-build} in
  /*) host=$BUILD ;;
  *) host=$top/${BUILD:-build} ;;
esac
[ -z "$kit" ] || host=$kit/bin

refuse() {
  echo "medium: refused: $*" >&2
  exit 1
}
root=$out/root
mkdir -p "$out"
# Whatever an earlier build left goes first: a build that stops leaves no medium that
# looks finished. A preview builds no medium, and leaves an earlier one as it is.
[ -n "${PREVIEW:-}" ] || rm -rf "$root" "$out/medium.iso"
installer=""
layout=""
content=""
preview=${PREVIEW:-}
if [ -n "${LAYOUT:-}" ]; then
  layout=$(abs "$LAYOUT")
  [ -f "$layout" ] || refuse "LAYOUT '$LAYOUT' is not a file"
  [ -z "${INSTALLER:-}" ] || refuse "give INSTALLER (for the demo's layout) or LAYOUT with CONTENT, not both: a layout's buttons name their files in CONTENT"
  [ -n "${ARTWORK:-}" ] || refuse "a LAYOUT needs its ARTWORK, the picture its buttons are drawn on (make medium LAYOUT=... ARTWORK=art.png CONTENT=...)"
  [ -z "${URL:-}" ] || refuse "URL is the demo's web address; a layout's buttons open their own: give it in the layout as a button's 'action = open ADDRESS'"
elif [ -n "$preview" ]; then
  refuse "make preview shows a layout: give LAYOUT, ARTWORK and CONTENT (and ARTWORK2X if there is one)"
fi
if [ -n "${CONTENT:-}" ]; then
  [ -n "$layout" ] || refuse "CONTENT is the root of a layout's medium, whose buttons name its files: give LAYOUT too (the demo's layout carries only its INSTALLER)"
  content=$(abs "$CONTENT")
  [ -d "$content" ] || refuse "CONTENT '$CONTENT' is not a folder"
  # What it holds (a symbolic link, a name the medium's own files take) medium_check
  # says, by the rule the editor page uses too.
fi
if [ -n "${INSTALLER:-}" ]; then
  installer=$(abs "$INSTALLER")
  [ -f "$installer" ] || refuse "INSTALLER '$INSTALLER' is not a file"
elif [ -z "$layout" ] && [ "${DEMO:-}" != 1 ] && [ -z "$preview" ]; then
  refuse "no INSTALLER: a product's medium needs its installer (make medium INSTALLER=path/to/setup.exe ...), or a LAYOUT whose buttons start what CONTENT holds; make medium DEMO=1 builds the demo's medium with a stand-in"
fi
# Signing SETUP.EXE (Authenticode): a PEM certificate and key (SIGN_CERT, SIGN_KEY), or a
# PKCS#12 file (SIGN_PKCS12); SIGN_PASSWORD if the key has one; SIGN_TIMESTAMP an RFC 3161
# time-stamp server. Checked here: readable, and the key is the certificate's.
sign=""
if [ -z "$preview" ] && [ -n "${SIGN_CERT:-}${SIGN_KEY:-}${SIGN_PKCS12:-}" ]; then
  pass_args=""
  [ -n "${SIGN_PASSWORD:-}" ] && pass_args="-passin env:SIGN_PASSWORD"
  if [ -n "${SIGN_PKCS12:-}" ]; then
    [ -z "${SIGN_CERT:-}${SIGN_KEY:-}" ] || refuse "give SIGN_PKCS12, or SIGN_CERT and SIGN_KEY, not both"
    sign_pkcs12=$(abs "$SIGN_PKCS12")
    # shellcheck disable=SC2086
    openssl pkcs12 -in "$sign_pkcs12" -noout ${pass_args:--passin pass:} 2>/dev/null ||
      refuse "SIGN_PKCS12 '$SIGN_PKCS12' cannot be read (is SIGN_PASSWORD right?)"
  else
    [ -n "${SIGN_CERT:-}" ] && [ -n "${SIGN_KEY:-}" ] || refuse "signing needs both SIGN_CERT and SIGN_KEY"
    sign_cert=$(abs "$SIGN_CERT")
    sign_key=$(abs "$SIGN_KEY")
    cert_pub=$(openssl x509 -in "$sign_cert" -noout -pubkey 2>/dev/null) ||
      refuse "SIGN_CERT '$SIGN_CERT' is not a PEM certificate"
    # shellcheck disable=SC2086
    key_pub=$(openssl pkey -in "$sign_key" -pubout $pass_args 2>/dev/null) ||
      refuse "SIGN_KEY '$SIGN_KEY' is not a PEM private key (is SIGN_PASSWORD right?)"
    [ "$cert_pub" = "$key_pub" ] || refuse "SIGN_KEY is not the key of SIGN_CERT"
  fi
  sign=yes
fi

if [ -z "$preview" ] && ! command -v xorriso >/dev/null; then
  refuse "the medium's ISO image is made with xorriso, which is not installed here: install it (Debian, Ubuntu: apt install xorriso; Fedora: dnf install xorriso), then build again"
fi
if [ -z "$preview" ]; then
# The same commit and inputs give the same bytes, from any folder at any time: every
# date (the image's, the signature's) is SOURCE_DATE_EPOCH, by default the commit's own
# time; xorriso reads it too. The build says which date it used and where it came from.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  date_source="SOURCE_DATE_EPOCH as given"
elif [ -n "$kit" ]; then
  SOURCE_DATE_EPOCH=$(cat "$kit/kit.date")
  date_source="the kit's own date"
elif SOURCE_DATE_EPOCH=$(git -c safe.directory="$top" -C "$top" log -1 --format=%ct 2>/dev/null) &&
  [ -n "$SOURCE_DATE_EPOCH" ]; then
  date_source="the commit's time"
else
  # Not a git checkout (an unpacked source archive): the newest input's time, said
  # aloud, since another copy of the same sources may give another date.
  SOURCE_DATE_EPOCH=$(stat -c %Y "$artwork" ${artwork2x:+"$artwork2x"} "$notice" "$icon" \
    ${installer:+"$installer"} ${layout:+"$layout"} | sort -n | tail -1)
  date_source="the newest input's time: no git commit to read here; set SOURCE_DATE_EPOCH for the same bytes elsewhere"
fi
export SOURCE_DATE_EPOCH
echo "medium: every date is $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC') ($date_source)"
fi

echo "medium: checking the inputs"
made=$out/made
rm -rf "$made" "$out/artwork-shape.ppm" "$out/artwork-shape.png" "$out/layout-preview.png"
mkdir -p "$made"
# The check also gives the web address as the launcher carries it (ASCII), and writes
# what the launchers are built from into $made: the icon's six images alone, for a PNG
# artwork its colours and exact holes, and the layout as the launchers carry it (form).
# A preview checks what it is given: the publisher's identity only when it is there.
set --
if [ -z "$preview" ] || [ -n "$company$product$version" ]; then
  set -- --company "$company" --product "$product" --version "$version"
fi
[ -z "$preview" ] || set -- "$@" --shape-always
# The preview writes the buttons' names with Pango where ImageMagick has it (its pango:
# coder, with the Noto fonts): right-to-left, joined and combined letters, CJK and emoji
# as screens show them; else glyph by glyph, and the check says which names suffer.
shaped=""
if [ -n "$layout" ] && command -v convert >/dev/null &&
  convert -list format 2>/dev/null | grep -q '^ *PANGO'; then
  shaped=yes
  set -- "$@" --shaped-names
fi
url=$("$host/medium_check" "$@" \
  --label "$label" --icon-out "$made/icon.ico" --out "$made" \
  ${layout:+--layout "$layout"} ${content:+--content "$content"} \
  ${artwork2x:+--artwork2x "$artwork2x"} \
  "$artwork" "$notice" "$icon" "$url" "$out/artwork-shape.ppm")
icon=$made/icon.ico
if [ -f "$out/artwork-shape.ppm" ] && ! command -v convert >/dev/null; then
  echo "medium: the shape preview: $out/artwork-shape.ppm (ImageMagick's convert, absent here, would make it a PNG)" >&2
elif [ -f "$out/artwork-shape.ppm" ]; then
  convert "$out/artwork-shape.ppm" "$out/artwork-shape.png" && rm -f "$out/artwork-shape.ppm"
  echo "medium: the shape preview: $out/artwork-shape.png" >&2
fi
mask=""
if [ -f "$made/artwork-mask.gif" ]; then
  # A PNG artwork: its colours as a JPEG, its holes exactly as a GIF mask.
  artwork=$made/artwork.jpg
  mask=$made/artwork-mask.gif
elif [ -f "$made/artwork.jpg" ]; then
  # A JPEG larger than its designed picture, cut to it losslessly: the launcher then
  # carries and decodes no more than it shows.
  artwork=$made/artwork.jpg
fi
mask2x=""
if [ -f "$made/artwork2x-mask.gif" ]; then
  # A PNG 2x artwork: the same, at twice the size.
  artwork2x=$made/artwork2x.jpg
  mask2x=$made/artwork2x-mask.gif
fi
if [ -n "$layout" ] && ! command -v convert >/dev/null; then
  echo "medium: no layout preview: it is drawn with ImageMagick's convert, absent here" >&2
elif [ -n "$layout" ]; then
  # The preview: each button's name written beside its outline on a dark backing, so
  # it covers neither the painted text nor the next button's name (the names come from
  # a file, line by line, and reach ImageMagick as arguments: no shell reads them).
  if [ -n "$shaped" ]; then
    # Each name drawn by Pango on its backing, laid on the preview where the check put it.
    set -- "$made/layout-preview.ppm" -background '#000000C0' -fill '#FFE000'
    while IFS=' ' read -r x y name; do
      set -- "$@" "(" "pango:<span font='DejaVu Sans 13px'>$name</span>" ")" \
        -geometry "+$x+$y" -composite
    done < "$made/layout-labels.txt"
  else
    set -- "$made/layout-preview.ppm" -font DejaVu-Sans -pointsize 13 -fill '#FFE000' \
      -undercolor '#000000C0'
    while IFS=' ' read -r x y name; do
      set -- "$@" -annotate "+$x+$((y + 13))" "$name"
    done < "$made/layout-labels.txt"
  fi
  convert "$@" "$out/layout-preview.png"
  echo "medium: the layout preview: $out/layout-preview.png" >&2
fi
if [ -n "$preview" ]; then
  echo "medium: preview done; nothing else was built" >&2
  exit 0
fi

# The launchers as built, made or brought up to date first (the kit brings its own).
if [ -n "$kit" ]; then
  launchers=$kit/launchers
else
  launchers=$(abs "${LAUNCHERS:-$top/build-launchers}")
  SETUP_HOST_BUILD=$host "$top/scripts/launchers.sh" "$launchers"
fi

mkdir -p "$root"
if [ -n "$content" ]; then
  cp -R "$content/." "$root/"
  # What the buttons run is carried executable: without its execute bit a click would
  # hand a script to the desktop's opener (a text editor) instead of running it.
  while IFS= read -r target; do
    chmod 755 "$root/$target"
  done < "$made/run-targets"
fi
# The checked layout and pictures, written into copies of the launchers.
set -- --form "$made/form" --artwork "$artwork" ${mask:+--artwork-mask "$mask"} \
  ${artwork2x:+--artwork2x "$artwork2x"} ${mask2x:+--artwork2x-mask "$mask2x"} \
  --notice "$notice" --icon "$icon" --company "$company" --product "$product" --version "$version"
for p in $platforms; do
  case $p in
    linux)
      set -- "$@" --linux "$launchers/SETUP.x86_64" "$root/SETUP.x86_64" \
        --linux "$launchers/SETUP.aarch64" "$root/SETUP.aarch64" ;;
    windows) set -- "$@" --windows "$launchers/SETUP.EXE" "$made/SETUP.EXE" ;;
  esac
done
echo "medium: writing the layout and pictures into the launchers"
"$host/setup_pack" "$@" || refuse "setup_pack could not write the launchers"
for p in $platforms; do
  case $p in
    linux)
      chmod 755 "$root/SETUP.x86_64" "$root/SETUP.aarch64"
      ;;
    windows)
      if [ -n "$sign" ]; then
        echo "medium: signing SETUP.EXE"
        set -- -h sha256 -n "$product" -i "$url" -time "$SOURCE_DATE_EPOCH"
        [ -n "${SIGN_TIMESTAMP:-}" ] && set -- "$@" -ts "$SIGN_TIMESTAMP"
        if [ -n "${SIGN_PKCS12:-}" ]; then
          set -- "$@" -pkcs12 "$sign_pkcs12"
        else
          set -- "$@" -certs "$sign_cert" -key "$sign_key"
        fi
        [ -n "${SIGN_PASSWORD:-}" ] && set -- "$@" -readpass -
        rm -f "$root/SETUP.EXE"
        printf '%s' "${SIGN_PASSWORD:-}" | osslsigncode sign "$@" \
          -in "$made/SETUP.EXE" -out "$root/SETUP.EXE" >/dev/null ||
          refuse "osslsigncode could not sign SETUP.EXE"
      else
        cp "$made/SETUP.EXE" "$root/SETUP.EXE"
      fi
      ;;
  esac
done
# What starts the launcher when the medium is mounted, for each system.
"$host/setup_pack" --autorun "$root" "$label" "$platforms"

if [ -z "$layout" ]; then
  mkdir -p "$root/Setup"
  if [ -n "$installer" ]; then
    cp "$installer" "$root/Setup/setup qrb.exe"
  elif [ "${DEMO:-}" = 1 ] && [ -f "$root/SETUP.EXE" ]; then
    cp "$launchers/stand_in_installer.exe" "$root/Setup/setup qrb.exe"  # the demo's
  else
    printf '#!/bin/sh\necho "the stand-in installer ran in $(pwd)"\n' > "$root/Setup/setup qrb.exe"
  fi
  chmod 755 "$root/Setup/setup qrb.exe"
fi
# Modes fixed whoever builds and whatever the umask: folders and what may be run
# rwxr-xr-x, every other file rw-r--r--. The image's owner and group are 0.
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -perm /111 -exec chmod 755 {} +
find "$root" -type f ! -perm /111 -exec chmod 644 {} +

# A list of every file's SHA-256 at the root: anyone can check a copy of the medium
# with `sha256sum -c SHA256SUMS` there.
"$host/setup_pack" --sums "$root"

find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# Rock Ridge keeps the execute bits, Joliet the long names with spaces and lower case.
# The names are UTF-8 whatever the build's locale: read as such, Joliet carries every
# letter to Windows (in the C locale xorriso would write '_' for each). The image names
# its maker in words of its own, not xorriso's version: the same medium from any
# xorriso that writes it alike, the kit's on another distribution included.
if ! xorriso -as mkisofs -quiet -R -uid 0 -gid 0 -J -input-charset utf-8 -V "$label" \
  -A "SETUP MEDIUM BUILDER" -p "SETUP MEDIUM BUILDER" \
  -o "$out/medium.iso" "$root" 2>"$out/xorriso.log"; then
  cat "$out/xorriso.log" >&2
  rm -f "$out/medium.iso" "$out/xorriso.log"
  refuse "xorriso could not make the image"
fi
grep -v -e 'SOURCE_DATE_EPOCH encountered' -e 'Local character set is now assumed' -e '^$' \
  "$out/xorriso.log" >&2 || true
rm -f "$out/xorriso.log"
echo "medium: $root"
echo "medium: $out/medium.iso ($(stat -c %s "$out/medium.iso") bytes)"
