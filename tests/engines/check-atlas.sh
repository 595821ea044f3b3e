#!/usr/bin/env bash
# Packs a sprite folder with tavrolin-pack into .atlas files in a scratch folder (one sheet
# with a JSON file beside it, several pages, and full names without animations) and has the
# Spine runtime read each one (spine-atlas.mjs). --rotate must be refused for a .atlas, whose
# readers turn a frame the other way round.
#   check-atlas.sh TAVROLIN_PACK SPRITES SCRATCH [NODE]
# Exits as spine-atlas.mjs does: 0 passed, 1 failed, 77 skipped (no spine-core or pngjs).
set -eu
pack=$1 sprites=$2 out=$3 node=${4:-node}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out/data"
common=(-q --truecolor --trim --padding 1 --extrude 1 --grid "16x16:$sprites/fx/spark.png")
"$pack" "${common[@]}" --sheet "$out/one.png" --data "$out/data/one.atlas" --data "$out/one.json" \
  "$sprites"
"$pack" "${common[@]}" --sheet "$out/pages.png" --data "$out/pages.atlas" --max-size 64 "$sprites"
"$pack" "${common[@]}" --sheet "$out/names.png" --data "$out/names.atlas" --no-animations \
  "$sprites"

if "$pack" "${common[@]}" --rotate --sheet "$out/turned.png" --data "$out/turned.atlas" \
  "$sprites" 2>"$out/turned.err"; then
  echo "FAIL: --rotate with a .atlas was not refused"
  exit 1
fi
refusal="tavrolin-pack: --rotate: $out/turned.atlas is the libGDX / Spine texture atlas, which \
cannot hold a turned frame: give one"
if [[ "$(cat "$out/turned.err")" != "$refusal" ]]; then
  echo "FAIL: --rotate with a .atlas: $(cat "$out/turned.err")"
  exit 1
fi

status=0
check() {
  local result=0
  "$node" "$here/spine-atlas.mjs" "$@" "$sprites" --grid fx/spark=16x16 || result=$?
  if [[ $result == 77 ]]; then exit 77; fi
  if [[ $result != 0 ]]; then status=1; fi
}
check "$out/data/one.atlas"
check "$out/pages.atlas" --min-pages 2
check "$out/names.atlas" --no-animations
exit $status
