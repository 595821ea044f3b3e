#!/usr/bin/env bash
# Times whole tavrolin-pack runs on generated sprite corpora against their floor (the same
# decoding and the same compression of the same sheets, and nothing else; bench/pack_floor.cc)
# and prints, for each corpus: the median wall times over runs of each in turn, the run again
# with its earlier area list present (nothing changed, so nothing is written), the
# instructions of each (callgrind), peak memory, the sheets and their occupancy; then how
# tavrolin-pack's time grows from the smallest corpus to the largest, and where its
# instructions go.
#
#   bench/pack_run.sh [--runs N] [--no-callgrind] [count...]     (counts: 1000 10000)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=7
callgrind=1
counts=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --no-callgrind) callgrind=0; shift ;;
    *) counts+=("$1"); shift ;;
  esac
done
[[ ${#counts[@]} -gt 0 ]] || counts=(1000 10000)

scripts/install-deps.sh bench
build="build-bench"
cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_BENCH=ON -DTAVROLIN_TESTS=OFF >/dev/null
cmake --build $build -j "$(nproc)" --target tavrolin-pack sprite_corpus pack_floor \
  pack_occupancy >/dev/null
pack=$PWD/$build/tavrolin-pack
floor=$PWD/$build/bench/pack_floor
occupancy=$PWD/$build/bench/pack_occupancy
work=$PWD/$build/pack-runs

# The corpus of `count` sprites, made once: its folder.
corpus() {
  local dir=$work/corpus-$1
  if [[ ! -f $dir/sprites/.complete ]]; then
    rm -rf "$dir"
    "$build/bench/sprite_corpus" "$dir/sprites" "$1"
    touch "$dir/sprites/.complete"  # a hidden file, which tavrolin-pack's folder walk passes over
  fi
  echo "$dir"
}

# One run, in the corpus folder: tavrolin-pack from nothing (into an emptied out/),
# tavrolin-pack again over its own outputs (the incremental case), or the floor.
run_program() {
  case $1 in
    fresh | again) "$pack" "${pack_args[@]}" ;;
    floor) "$floor" dumps floor-out ;;
  esac >/dev/null 2>&1
}
pack_args=(--sheet out/atlas.png --data out/atlas.json --list out/atlas.csv --trim --padding 2
           sprites)

# Before a fresh run: no earlier outputs.
clear_outputs() { rm -rf out && mkdir out; }

# Runs a program; prints its wall time in seconds (a fresh run's clearing is not timed).
seconds() {
  local start end
  if [[ $1 = fresh ]]; then clear_outputs; fi
  start=$(date +%s.%N)
  run_program "$1"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {printf "%.3f", a[int((NR + 1) / 2)]}'; }
ratio() { echo "scale=4; $1 / $2" | bc | xargs printf '%.2f'; }
peak_mb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%d", $1 / 1024}'; }
giga() { awk -v n="$1" 'BEGIN {printf "%.2f G", n / 1e9}'; }

# Readies a corpus folder: a fresh run's outputs, the floor's dumps of them, and the check
# that the floor writes the same IDAT bytes as tavrolin-pack.
prepare() {
  clear_outputs
  run_program fresh
  rm -rf dumps floor-out
  "$floor" --dump dumps out/atlas.csv out/atlas*.png
  run_program floor
  local sheet
  for sheet in out/atlas*.png; do
    "$floor" --same-idat "$sheet" "floor-out/${sheet#out/}" >/dev/null || {
      echo "pack_run: the floor's $sheet does not compress as tavrolin-pack's does" >&2
      exit 1
    }
  done
}

# The instructions of a run (callgrind); its output file is kept as fresh.callgrind,
# again.callgrind or floor.callgrind for callgrind_annotate.
instructions() {
  local command=("$pack" "${pack_args[@]}")
  if [[ $1 = fresh ]]; then clear_outputs; fi
  if [[ $1 = floor ]]; then command=("$floor" dumps floor-out); fi
  valgrind --tool=callgrind --callgrind-out-file="$1.callgrind" "${command[@]}" >/dev/null 2>&1
  callgrind_annotate "$1.callgrind" | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
}

# The instructions under a function of tavrolin-pack (all it calls included), from a
# callgrind file.
under() {
  callgrind_annotate --inclusive=yes --threshold=100 "$1" |
    awk -v name="$2" '!done && (index($0, ":" name "(") || index($0, ":" name " ")) {
                        gsub(",", "", $1); print $1; done = 1
                      }
                      END {if (!done) print 0}'
}

declare -A times
for count in "${counts[@]}"; do
  pushd "$(corpus "$count")" >/dev/null
  prepare
  popd >/dev/null
done
# Every program on every corpus once a round, so that the machine's drift falls on all alike.
for ((i = 0; i < runs; ++i)); do
  for count in "${counts[@]}"; do
    pushd "$work/corpus-$count" >/dev/null
    for p in fresh again floor; do times[$count-$p]+="$(seconds "$p") "; done
    popd >/dev/null
  done
done

printf '| sprites | tavrolin-pack (s) | floor (s) | tavrolin-pack / floor | again, nothing changed (s) |'
printf ' peak memory tavrolin-pack / floor (MB) | sheets | occupancy |\n'
printf '|---|---|---|---|---|---|---|---|\n'
declare -A median_of
for count in "${counts[@]}"; do
  pushd "$work/corpus-$count" >/dev/null
  for p in fresh again floor; do median_of[$count-$p]=$(median <<<"${times[$count-$p]}"); done
  clear_outputs
  mem_pack=$(peak_mb "$pack" "${pack_args[@]}")
  mem_floor=$(peak_mb "$floor" dumps floor-out)
  touch written
  run_program again
  rewritten=$(find out -newer written | wc -l)
  [[ $rewritten = 0 ]] || echo "pack_run: the run again rewrote $rewritten files" >&2
  sheet_files=(out/atlas*.png)
  sheets=${#sheet_files[@]}
  full=$("$occupancy" out/atlas*.json | sed 's/.*: //')
  printf '| %s | %s | %s | %s | %s | %s / %s | %s | %s |\n' "$count" "${median_of[$count-fresh]}" \
    "${median_of[$count-floor]}" "$(ratio "${median_of[$count-fresh]}" "${median_of[$count-floor]}")" \
    "${median_of[$count-again]}" "$mem_pack" "$mem_floor" "$sheets" "$full"
  popd >/dev/null
done
first=${counts[0]} last=${counts[-1]}
if [[ $first != "$last" ]]; then
  echo
  echo "tavrolin-pack's time at $last sprites over its time at $first:" \
    "$(ratio "${median_of[$last-fresh]}" "${median_of[$first-fresh]}")"
fi
[[ $callgrind = 1 ]] || exit 0

echo
printf '| sprites | tavrolin-pack | floor | tavrolin-pack / floor | again, nothing changed |'
printf ' packing | decoding | PNG writing | data files | the rest of its own |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
declare -A ir
for count in "${counts[@]}"; do
  pushd "$work/corpus-$count" >/dev/null
  for p in fresh again floor; do ir[$count-$p]=$(instructions "$p"); done
  packing=$(under fresh.callgrind place_pack)
  decoding=$(under fresh.callgrind img_decode_file)
  writing=$(under fresh.callgrind png_write_image)
  data=$(under fresh.callgrind data_file_sheet)
  # tavrolin-pack's own work but packing and the data files: the total less those and less
  # the libraries' work (decoding, and libpng with zlib).
  rest=$((ir[$count-fresh] - packing - data - decoding - writing))
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$count" \
    "$(giga "${ir[$count-fresh]}")" "$(giga "${ir[$count-floor]}")" \
    "$(ratio "${ir[$count-fresh]}" "${ir[$count-floor]}")" "$(giga "${ir[$count-again]}")" \
    "$(giga "$packing")" "$(giga "$decoding")" "$(giga "$writing")" "$(giga "$data")" \
    "$(giga "$rest")"
  popd >/dev/null
done
if [[ $first != "$last" ]]; then
  echo
  echo "tavrolin-pack's instructions at $last sprites over those at $first:" \
    "$(ratio "${ir[$last-fresh]}" "${ir[$first-fresh]}")"
fi
echo
echo "The callgrind files are kept as $work/corpus-N/{fresh,again,floor}.callgrind."
