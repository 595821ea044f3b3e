#!/usr/bin/env bash
# Packs a sprite folder with tavrolin-pack in every data file form (hash, array, multi-atlas,
# with frames turned, pixi, and Aseprite's with an animated GIF of its own delays added) into
# a scratch folder, and has the engines load what it wrote.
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

# Aseprite's form, of the sprites and a GIF whose frames have delays of 50, 120 and 300 ms,
# at --fps 10 and 25. The sprite folder the engines compare with is the sprites' with the
# GIF's frames added.
"$node" "$here/make-gif-sprite.mjs" "$out/gif/anim/blink.gif" "$out/sprites/anim/blink"
cp -R "$sprites/." "$out/sprites"
"$pack" "${common[@]}" --sheet "$out/aseprite.png" --format aseprite --data "$out/aseprite.json" \
  "$sprites" "$out/gif"
"$pack" "${common[@]}" --sheet "$out/aseprite-fps25.png" --format aseprite \
  --data "$out/aseprite-fps25.json" --fps 25 "$sprites" "$out/gif"
# On two sheets, which the animations would straddle: without them, every frame is a tag of
# its own, which names its sprite for the engines.
"$pack" "${common[@]}" --sheet "$out/aseprite-sheets.png" --format aseprite \
  --data "$out/aseprite-sheets.json" --no-animations --max-size 64 "$sprites" "$out/gif"
# The durations of the GIF's frames: its own delays, whatever the frame rate.
blink_10='[50, 120, 300]'
blink_25='[50, 120, 300]'
# Every animation createFromAseprite must make, each frame lasting $1 ms but the GIF's ($2):
# the two animations of four frames, the GIF's of three, and a one-frame tag for every
# other sprite.
aseprite_expect() {
  local d=$1 tags="" name
  for name in items/coin items/coin-copy items/gem items/key items/potion props/sign props/tree; do
    tags+=", \"$name\": {\"frames\": [\"$name\"], \"durations\": [$d]}"
  done
  cat <<EOF
{"phaser": {"aseprite": {
  "fx/spark": {"frames": ["fx/spark_0", "fx/spark_1", "fx/spark_2", "fx/spark_3"],
               "durations": [$d, $d, $d, $d]},
  "hero/walk": {"frames": ["hero/walk_0", "hero/walk_1", "hero/walk_2", "hero/walk_3"],
                "durations": [$d, $d, $d, $d]},
  "anim/blink": {"frames": ["anim/blink_0", "anim/blink_1", "anim/blink_2"], "durations": $2}
  $tags}}}
EOF
}
aseprite_expect 100 "$blink_10" >"$out/aseprite.json.expect"
aseprite_expect 40 "$blink_25" >"$out/aseprite-fps25.json.expect"
exec "$node" "$here/run.mjs" "$out" "$out/sprites"
