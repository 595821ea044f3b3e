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
exec "$node" "$here/run.mjs" "$out" "$sprites"
