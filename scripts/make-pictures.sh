#!/usr/bin/env bash
# Makes the README's pictures under docs/ with tavrolin itself, from the bundled examples,
# so that they always show what the tool does. Pixel art is enlarged with the g operator.
# Usage: scripts/make-pictures.sh [build folder] [output folder]
set -eu
build=${1:-build}
docs=${2:-docs}
tool="$build/tavrolin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$docs"

quiet() { "$tool" "$@" >/dev/null; }

# The sheet of the demo, four times as large.
quiet examples/hero.csv "$work/hero.png" examples/hero-body.png examples/hero-outfit.png
printf '128,64,0,0,0,0,0,gg\n' >"$work/x4.csv"
quiet -s 512,256 "$work/x4.csv" "$docs/hero-sheet.png" "$work/hero.png"
