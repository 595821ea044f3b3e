#!/usr/bin/env bash
# Runs tavrolin's main job on the bundled example: two layers of a walking hero become one
# indexed sprite sheet (and a portrait in a second file), written under the build folder.
set -eu
build=${1:-build}
tool="$build/tavrolin"
out="$build/demo"
mkdir -p "$out"

echo "== tavrolin demo: examples/hero.csv over examples/hero-body.png and hero-outfit.png =="
"$tool" examples/hero.csv "$out/hero.png" examples/hero-body.png examples/hero-outfit.png
echo
for f in "$out/hero.png" "$out/hero.png_portrait.png"; do
  size=$(od -An -tu1 -j16 -N8 "$f" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  echo "wrote $f ($size, $(wc -c <"$f") bytes)"
done

echo
echo "== tavrolin-pack demo: examples/sprites packed into a sheet with its data file =="
"$build/tavrolin-pack" --sheet "$out/atlas.png" --data "$out/atlas.json" --list "$out/atlas.csv" \
  --trim --padding 1 --extrude 1 --grid 16x16:examples/sprites/fx/spark.png examples/sprites
for f in "$out"/atlas*.png; do
  size=$(od -An -tu1 -j16 -N8 "$f" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  echo "wrote $f ($size, $(wc -c <"$f") bytes), $out/atlas.json and $out/atlas.csv"
done
