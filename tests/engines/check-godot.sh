#!/usr/bin/env bash
# Packs the sprite folder (with a GIF whose frames have delays of their own, and a sprite whose
# name needs escaping) into two sheets and a Godot 3 SpriteFrames resource, imports the sheets
# into a scratch Godot project (filtering and the alpha-border fix off, so that pixels compare
# exactly) and has Godot 3 load the resource and check it (godot/check_frames.gd). Then the
# same run's Godot 4 text, which no Godot here loads, is read as the format's documentation
# describes it and checked for the same facts (godot/check-text.mjs).
#   check-godot.sh TAVROLIN_PACK SPRITES SCRATCH [NODE]
# Exits 0 passed, 1 failed, 77 skipped (no godot3-server or node).
set -eu
pack=$1 sprites=$2 out=$3 node=${4:-node}
here=$(cd "$(dirname "$0")" && pwd)
godot=godot3-server
command -v "$godot" >/dev/null || { echo "SKIP: godot3-server is not installed"; exit 77; }
command -v "$node" >/dev/null || { echo "SKIP: node is not on PATH"; exit 77; }
rm -rf "$out"
# Absolute, as Godot opens the expectations from inside the project.
mkdir -p "$out" && out=$(cd "$out" && pwd)
project=$out/project
# Godot's editor keeps settings and caches under these: in the scratch folder, not in $HOME.
export XDG_CONFIG_HOME=$out/home/config XDG_DATA_HOME=$out/home/data XDG_CACHE_HOME=$out/home/cache
mkdir -p "$project/out"
# A frame rate that the GIF's delays do not average, so that the GIF's timing shows.
fps=4
"$node" "$here/godot/make-inputs.mjs" "$sprites" "$out/inputs" "$out/expect.json" $fps
# The sheets and the resource in res://out/, which names the sheets relative to itself.
run=(-q --truecolor --trim --padding 1 --max-size 64 --fps $fps
  --grid "16x16:$out/inputs/fx/spark.png")
"$pack" "${run[@]}" --godot 3 --sheet "$project/out/sheet.png" \
  --data "$project/out/frames.tres" "$out/inputs"
cp "$here/godot/project.godot" "$here/godot/check_frames.gd" "$project/"
for sheet in "$project"/out/sheet*.png; do
  printf '%s\n' '[remap]' '' 'importer="texture"' 'type="StreamTexture"' '' '[params]' '' \
    'compress/mode=0' 'flags/filter=false' 'flags/mipmaps=false' \
    'process/fix_alpha_border=false' >"$sheet.import"
done
[ "$(ls "$project"/out/sheet*.png | wc -l)" -ge 2 ] || { echo "FAIL: the run made one sheet"; exit 1; }
# The editor imports the sheets and quits; then the script runs on the imported project.
if ! timeout 240 "$godot" --path "$project" -e -q >"$out/import.log" 2>&1; then
  cat "$out/import.log"
  echo "FAIL: Godot could not import the sheets"
  exit 1
fi
status=0
timeout 240 "$godot" --path "$project" -s res://check_frames.gd "$out/expect.json" \
  >"$out/check.log" 2>&1 ||
  status=$?
grep -E '^(PASS|FAIL|SCRIPT ERROR|ERROR)|failed$' "$out/check.log" | grep -v 'locale' || true
if [ "$status" -ne 0 ] || ! grep -q '^0 failed$' "$out/check.log"; then
  echo "FAIL: Godot's check of the SpriteFrames failed (see $out/check.log)"
  exit 1
fi
# Godot 4's text of the same run, beside the same sheets.
mkdir -p "$out/godot4"
"$pack" "${run[@]}" --sheet "$out/godot4/sheet.png" --data "$out/godot4/frames.tres" "$out/inputs"
for sheet in "$project"/out/sheet*.png; do
  cmp -s "$sheet" "$out/godot4/${sheet##*/}" || { echo "FAIL: ${sheet##*/} differs"; exit 1; }
done
"$node" "$here/godot/check-text.mjs" "$out/godot4/frames.tres" "$project/out/frames.tres" \
  "$out/expect.json" $fps
