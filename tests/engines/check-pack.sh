#!/usr/bin/env bash
# Packs a sprite folder with tavrolin-pack in every data file form (hash, array, multi-atlas,
# and with frames turned) into a scratch folder, and has the engines load what it wrote.
#   check-pack.sh TAVROLIN_PACK SPRITES SCRATCH [NODE]
# Exits as run.mjs does: 0 passed, 1 failed, 77 skipped (no browser or packages).
set -eu
pack=$1 sprites=$2 out=$3 node=${4:-node}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
common=(-q --truecolor --trim --padding 1 --extrude 1 --grid "16x16:$sprites/fx/spark.png")
"$pack" "${common[@]}" --sheet "$out/hash.png" --data "$out/hash.json" "$sprites"
"$pack" "${common[@]}" --sheet "$out/array.png" --data "$out/array.json" --format array "$sprites"
"$pack" "${common[@]}" --sheet "$out/multi.png" --data "$out/multi.json" --multi-atlas \
  --max-size 64 "$sprites"
# Sheets of 48 x 128, on which some frames are turned.
"$pack" "${common[@]}" --sheet "$out/turned.png" --data "$out/turned.json" --rotate \
  --max-size 48x128 "$sprites"
# The pixi form with a pivot, and the hash form with one. Each file's .expect says what the
# engines must make of it, written here rather than read back from the file, so that a
# writer that leaves the animations or the pivot out fails.
"$pack" "${common[@]}" --sheet "$out/pixi.png" --data "$out/pixi.json" --format pixi \
  --pivot 0.5,1 "$sprites"
"$pack" "${common[@]}" --sheet "$out/pivot.png" --data "$out/pivot.json" --pivot 0.25,0.75 \
  "$sprites"
animations='{"fx/spark": ["fx/spark_0", "fx/spark_1", "fx/spark_2", "fx/spark_3"],
  "hero/walk": ["hero/walk_0", "hero/walk_1", "hero/walk_2", "hero/walk_3"]}'
cat >"$out/pixi.json.expect" <<EOF
{"pixi": {"anchor": {"x": 0.5, "y": 1}, "animations": $animations},
 "phaser": {"animations": $animations}}
EOF
cat >"$out/pivot.json.expect" <<EOF
{"phaser": {"pivot": {"x": 0.25, "y": 0.75}, "animations": $animations}}
EOF
exec "$node" "$here/run.mjs" "$out" "$sprites"
