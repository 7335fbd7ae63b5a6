#!/usr/bin/env python3
"""Writes framework/Lowercase.inc: Unicode's simple lower-case mapping as runs.

Each run is {first, last, delta, stride}: every stride-th code point from first to
last maps to itself plus delta (stride 2 covers the alternating capital/small pairs
of Latin, Cyrillic and Greek). Made from the Unicode database of the Python that
runs this script; the launcher needs no locale files to lower a title.
"""
import sys
import unicodedata


def simple_lower(cp):
    low = chr(cp).lower()
    # The one full mapping that grows the text, U+0130, adds a combining dot above:
    # its simple mapping is the letter alone.
    if len(low) == 2 and low[1] == "\u0307":
        low = low[0]
    if len(low) != 1:
        return cp
    return ord(low)


pairs = [(cp, simple_lower(cp)) for cp in range(0x110000)
         if 0xD800 > cp or cp > 0xDFFF]
pairs = [(cp, low) for cp, low in pairs if low != cp]

runs = []
for cp, low in pairs:
    delta = low - cp
    if runs:
        first, last, d, stride = runs[-1]
        if d == delta and stride in (0, cp - last) and cp - last in (1, 2):
            runs[-1] = (first, cp, d, cp - last)
            continue
    runs.append((cp, cp, delta, 0))

out = sys.stdout
out.write("// Made by scripts/make-lowercase.py from the Unicode database, version %s.\n"
          % unicodedata.unidata_version)
out.write("// {first, last, delta, stride}: see the script.\n")
for first, last, delta, stride in runs:
    out.write("{0x%04X, 0x%04X, %d, %d},\n" % (first, last, delta, max(stride, 1)))
