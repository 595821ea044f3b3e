#!/usr/bin/env bash
# Times a whole tavrolin-pack --exact-palette run against its floor (bench/exact_floor.cc: the
# same decoding, the same mapping rule through cells of its own, the same compression of the
# same indexes, and nothing else) on 64 tiles of noisy gradients (bench/exact_tiles.cc), where
# nearly every pixel is a colour of its own. Checks that the floor's sheets are byte for byte
# tavrolin-pack's, then prints the median wall times over runs of each in turn, peak memory,
# the instructions of each (callgrind) and where they go.
#
#   bench/exact_run.sh [--runs N] [--no-callgrind] [--max-size N]     (defaults: 7, 4096)
#
# At --max-size 4096 the 64 tiles of 512 x 512 fill one 4096 x 4096 sheet, which the script
# checks; at tavrolin-pack's default of 2048 they make four sheets of 2048 x 2048.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=7
callgrind=1
max_size=4096
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --no-callgrind) callgrind=0; shift ;;
    --max-size) max_size=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--no-callgrind] [--max-size N]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh bench
build="build-bench"
cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_BENCH=ON -DTAVROLIN_TESTS=OFF >/dev/null
cmake --build $build -j "$(nproc)" --target tavrolin-pack exact_tiles exact_floor >/dev/null
pack=$PWD/$build/tavrolin-pack
floor=$PWD/$build/bench/exact_floor
work=$PWD/$build/exact-run

# The tiles and the palette, made once (the mark stays outside the tiles' folder, which
# tavrolin-pack walks).
mkdir -p "$work"
cd "$work"
if [[ ! -f tiles.complete ]]; then
  rm -rf tiles pal.hex
  "$OLDPWD/$build/bench/exact_tiles" .
  touch tiles.complete
fi

pack_args=(--sheet out/tiles.png --exact-palette pal.hex --list out/tiles.csv --max-size "$max_size"
           tiles)
clear_outputs() { rm -rf out floor-out && mkdir out floor-out; }
sheets() { ls out/tiles*.png | sort -V; }
# The floor's command (after a run of tavrolin-pack, whose list it reads): the k-th sheet of
# the list to floor-out/ under the name of tavrolin-pack's k-th.
floor_cmd=()
set_floor_command() {
  local sheet
  floor_cmd=("$floor" out/tiles.csv pal.hex)
  for sheet in $(sheets); do floor_cmd+=("floor-out/${sheet#out/}"); done
}

run_program() {
  case $1 in
    pack) "$pack" "${pack_args[@]}" ;;
    floor) "${floor_cmd[@]}" ;;
  esac >/dev/null 2>&1
}

# Runs a program; prints its wall time in seconds. tavrolin-pack runs into an emptied out/
# (untimed), as on a first run; the floor writes into floor-out/.
seconds() {
  local start end
  if [[ $1 = pack ]]; then rm -rf out && mkdir out; fi
  start=$(date +%s.%N)
  run_program "$1"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {printf "%.3f", a[int((NR + 1) / 2)]}'; }
ratio() { echo "scale=4; $1 / $2" | bc | xargs printf '%.2f'; }
peak_mb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%d", $1 / 1024}'; }
giga() { awk -v n="$1" 'BEGIN {printf "%.2f G", n / 1e9}'; }
# A PNG file's width x height, from its IHDR.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%d x %d", $3 * 256 + $4, $7 * 256 + $8}'; }

# A first run of each, the sheets' sizes, and the check that the floor's files are
# tavrolin-pack's.
clear_outputs
run_program pack
set_floor_command
run_program floor
sheet_list=""
for sheet in $(sheets); do
  sheet_list+="${sheet_list:+, }$(png_size "$sheet")"
  cmp -s "$sheet" "floor-out/${sheet#out/}" || {
    echo "exact_run: the floor's $sheet is not tavrolin-pack's" >&2
    exit 1
  }
done
if [[ $max_size = 4096 && $sheet_list != "4096 x 4096" ]]; then
  echo "exact_run: the tiles were to fill one 4096 x 4096 sheet, and made $sheet_list" >&2
  exit 1
fi
echo "sheets: $sheet_list, the same bytes from both"

# One run of each in turn, so that the machine's drift falls on both alike.
pack_times="" floor_times=""
for ((i = 0; i < runs; ++i)); do
  pack_times+="$(seconds pack) "
  floor_times+="$(seconds floor) "
done
pack_wall=$(median <<<"$pack_times")
floor_wall=$(median <<<"$floor_times")
rm -rf out && mkdir out
mem_pack=$(peak_mb "$pack" "${pack_args[@]}")
mem_floor=$(peak_mb "${floor_cmd[@]}")
echo
printf '| tavrolin-pack (s) | floor (s) | tavrolin-pack / floor | peak memory tavrolin-pack / floor (MB) |\n'
printf '|---|---|---|---|\n'
printf '| %s | %s | %s | %s / %s |\n' "$pack_wall" "$floor_wall" "$(ratio "$pack_wall" "$floor_wall")" \
  "$mem_pack" "$mem_floor"
[[ $callgrind = 1 ]] || exit 0

# The instructions of a run (callgrind); its output file is kept as pack.callgrind or
# floor.callgrind for callgrind_annotate.
instructions() {
  local command=("$pack" "${pack_args[@]}")
  if [[ $1 = pack ]]; then rm -rf out && mkdir out; fi
  if [[ $1 = floor ]]; then command=("${floor_cmd[@]}"); fi
  valgrind --tool=callgrind --callgrind-out-file="$1.callgrind" "${command[@]}" >/dev/null 2>&1
  callgrind_annotate "$1.callgrind" | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
}

# The instructions under a function (all it calls included), from a callgrind file: the first
# line that names it (`name` then "(", or " [" for a library's function without symbols).
under() {
  callgrind_annotate --inclusive=yes --threshold=100 "$1" |
    awk -v name="$2" '!done && (index($0, name "(") || index($0, name " [")) {
                        gsub(",", "", $1); print $1; done = 1
                      }
                      END {if (!done) print 0}'
}

ir_pack=$(instructions pack)
ir_floor=$(instructions floor)
# Decoding, the cells (working out each cell's entries), the pixels (the mapping less its
# cells), PNG writing (libpng and zlib) and the rest, in each program.
declare -A part
part[pack-decoding]=$(under pack.callgrind :img_decode_file)
part[pack-cells]=$(under pack.callgrind :pal_cells_make)
part[pack-pixels]=$(($(under pack.callgrind :pal_exact_map) - part[pack-cells]))
part[pack-writing]=$(under pack.callgrind :png_write_image)
part[floor-decoding]=$(under floor.callgrind ":(anonymous namespace)::decode")
part[floor-cells]=$(under floor.callgrind "::Mapping::make_cell")
part[floor-pixels]=$(($(under floor.callgrind "::draw_input") - part[floor-cells]))
part[floor-writing]=$(under floor.callgrind :png_write_image)
part[pack-rest]=$((ir_pack - part[pack-decoding] - part[pack-cells] - part[pack-pixels] -
                   part[pack-writing]))
part[floor-rest]=$((ir_floor - part[floor-decoding] - part[floor-cells] - part[floor-pixels] -
                    part[floor-writing]))
echo
printf '| instructions | total | decoding | the cells | the pixels | PNG writing | the rest |\n'
printf '|---|---|---|---|---|---|---|\n'
for p in pack floor; do
  total=$([[ $p = pack ]] && echo "$ir_pack" || echo "$ir_floor")
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$([[ $p = pack ]] && echo tavrolin-pack || echo floor)" \
    "$(giga "$total")" "$(giga "${part[$p-decoding]}")" "$(giga "${part[$p-cells]}")" \
    "$(giga "${part[$p-pixels]}")" "$(giga "${part[$p-writing]}")" "$(giga "${part[$p-rest]}")"
done
echo
echo "tavrolin-pack / floor, instructions: $(ratio "$ir_pack" "$ir_floor")"
echo "The callgrind files are kept as $work/{pack,floor}.callgrind."
