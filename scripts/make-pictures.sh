#!/usr/bin/env bash
# Makes the README's pictures under docs/ with tavrolin itself, from the bundled examples, so
# that they always show what the tool does. Pixel art is enlarged with the g operator.
#   scripts/make-pictures.sh [output folder]     (TAVROLIN: the program, default build/tavrolin)
set -eu
cd "$(dirname "$0")/.."
tool=${TAVROLIN:-build/tavrolin}
packer=${TAVROLIN_PACK:-build/tavrolin-pack}
docs=${1:-docs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$docs"

run() { "$tool" "$@" >/dev/null; }

# "W,H" of a PNG file, from its header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "," $5*16777216+$6*65536+$7*256+$8}'
}

# The demo's sheet, and one walking row of it for the colour options.
run -t examples/hero.csv "$work/sheet.png" examples/hero-body.png examples/hero-outfit.png
printf '128,32,0,0,0,0\n' >"$work/row.csv"
run -t "$work/row.csv" "$work/row.png" "$work/sheet.png"

# The sheet, four times as large.
printf '128,64,0,0,0,0,0,gg\n' >"$work/x4.csv"
run -t -s 512,256 "$work/x4.csv" "$docs/hero-sheet.png" "$work/sheet.png"

# The two layers (left) and the sheet they become (right), twice as large.
cat >"$work/overview.csv" <<'CSV'
128,32,0,0,0,0,0,g
128,32,0,0,0,80,1,g
128,64,0,0,288,0,2,g
CSV
run -t -s 544,144 "$work/overview.csv" "$docs/overview.png" \
  examples/hero-body.png examples/hero-outfit.png "$work/sheet.png"

# One frame under each operator, twice as large: none, r, c, v, h, g, then the outfit layer
# blended over the body with a, and erasing it with e.
cat >"$work/operators.csv" <<'CSV'
32,32,0,0,0,0,0,g
32,32,0,0,80,0,0,rg
32,32,0,0,160,0,0,cg
32,32,0,0,240,0,0,vg
32,32,0,0,320,0,0,hg
32,32,0,0,400,0,0,gg
32,32,0,0,544,0,0,g
32,32,0,0,624,0,0,g
32,32,0,0,544,0,1,ga
32,32,0,0,624,0,1,ge
CSV
run -t -s 688,128 "$work/operators.csv" "$docs/operators.png" \
  examples/hero-body.png examples/hero-outfit.png

# Each colour option: the row before (top) and after (bottom), twice as large.
printf '128,32,0,0,0,0,0,g\n128,32,0,0,0,72,1,g\n' >"$work/before-after.csv"
for option in "-f examples/palette.gpl force" "-r examples/recolour.png replace" \
              "-p examples/variants.png variant"; do
  set -- $option
  run -t "$1" "$2" "$work/row.csv" "$work/after.png" "$work/row.png"
  run -t -s 256,136 "$work/before-after.csv" "$docs/colour-$3.png" "$work/row.png" "$work/after.png"
done

# The sheet tavrolin-pack makes of examples/sprites (as the README's example command makes it),
# twice as large.
"$packer" -q --sheet "$work/atlas.png" --trim --padding 1 --extrude 1 \
  --grid 16x16:examples/sprites/fx/spark.png examples/sprites
size=$(png_size "$work/atlas.png")
printf '%s,0,0,0,0,0,g\n' "$size" >"$work/pack.csv"
run -t -s "$(echo "$size" | awk -F, '{print $1*2 "," $2*2}')" "$work/pack.csv" "$docs/pack-sheet.png" \
  "$work/atlas.png"

# The same sprites in the four entries of examples/greens.hex (left), and swapped to those of
# examples/dusk.hex (right), twice as large. The swap is drawn by tavrolin -r from the lookup
# image with its rows exchanged: row 0 the "to" colours, row 1 the "from" colours.
"$packer" -q --sheet "$work/retro.png" --exact-palette examples/greens.hex --trim --padding 1 \
  --swap-lut "$work/lut.png" --swap-palette examples/dusk.hex examples/sprites
printf '4,1,0,1,0,0,0\n4,1,0,0,0,1,0\n' >"$work/swap.csv"
run -t "$work/swap.csv" "$work/swap.png" "$work/lut.png"
w=$(png_size "$work/retro.png" | cut -d, -f1)
h=$(png_size "$work/retro.png" | cut -d, -f2)
printf '%s,%s,0,0,0,0,0\n' "$w" "$h" >"$work/copy.csv"
run -t -r "$work/swap.png" "$work/copy.csv" "$work/dusk.png" "$work/retro.png"
printf '%s,%s,0,0,0,0,0,g\n%s,%s,0,0,%s,0,1,g\n' "$w" "$h" "$w" "$h" $((2 * w + 16)) \
  >"$work/pair.csv"
run -t -s $((4 * w + 16)),$((2 * h)) "$work/pair.csv" "$docs/pack-exact.png" "$work/retro.png" \
  "$work/dusk.png"
