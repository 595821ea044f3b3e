#!/usr/bin/env bash
# Times tavrolin against the floor (the same library work and nothing else; for indexed
# output also the floor compressing tavrolin's own indexes) and against
# ImageMagick 6 where it is installed, on every scenario: the median of several runs in one
# go, tavrolin's peak memory, how time grows when a scenario doubles, whether the floors' files
# are tavrolin's byte for byte, and (with --callgrind) the share of instructions spent outside
# stb_image, libpng and zlib.
#
#   bench/run.sh [--runs N] [--callgrind] [--instructions] [--no-scaling] [scenario...]
#
# --instructions adds the instructions of the whole run (callgrind) of tavrolin, the floor and
# the floor with tavrolin's indexes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=9
callgrind=0
instructions=0
scaling=1
scenarios=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    --instructions) instructions=1; shift ;;
    --no-scaling) scaling=0; shift ;;
    *) scenarios+=("$1"); shift ;;
  esac
done
[[ ${#scenarios[@]} -gt 0 ]] || scenarios=(character atlas atlas-true force-palette force-replace nearest many)

scripts/install-deps.sh bench
build=build-bench
cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_BENCH=ON -DTAVROLIN_TESTS=OFF >/dev/null
cmake --build $build -j "$(nproc)" >/dev/null
tool=$PWD/$build/tavrolin
floor=$PWD/$build/bench/floor
magick=$(command -v convert-im6.q16 || true)

workload() {  # scenario scale -> folder
  local dir=$build/workloads/$1-x$2
  [[ -f $dir/args ]] || "$build/bench/workload" "$1" "$dir" "$2"
  echo "$dir"
}

# The median of the times on standard input, separated by spaces, and a space after it.
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {printf "%.3f ", a[int((NR + 1) / 2)]}'; }

# Runs a command; prints its wall time in seconds.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

# One run of a scenario's program, in the scenario's folder: tavrolin, the floor, the floor
# compressing tavrolin's own indexes (saved in $dumps), or ImageMagick.
run_program() {
  case $1 in
    tavrolin) "$tool" "${args[@]}" ;;
    floor) "$floor" . ;;
    same) "$floor" . --indexes "$dumps" ;;
    magick) "$magick" "${margs[@]}" ;;
  esac >/dev/null 2>&1
}

# Runs the named programs one after the other, `runs` times over, so that the machine's
# drift falls on all of them alike; prints the median wall time of each in seconds.
medians_in_turn() {
  local -A times
  local i p
  for ((i = 0; i < runs; ++i)); do
    for p in "$@"; do times[$p]+="$(seconds run_program "$p") "; done
  done
  for p in "$@"; do median <<<"${times[$p]}"; done
  echo
}

# Times tavrolin on a scenario and on its doubled form, one run of each in turn so that the
# machine's drift falls on both alike; prints both medians.
doubling_medians() {  # folder folder
  local -A times
  local args=() i dir
  for ((i = 0; i < runs; ++i)); do
    for dir in "$1" "$2"; do
      pushd "$dir" >/dev/null
      mapfile -t args <args
      times[$dir]+="$(seconds run_program tavrolin) "
      popd >/dev/null
    done
  done
  median <<<"${times[$1]}"
  median <<<"${times[$2]}"
  echo
}

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

# Instructions outside stb_image (stbi* functions), libpng and zlib, as a share of all: what
# the libraries do is counted with everything they call (libc's memcpy for zlib's window, say).
outside_share() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
  awk -f "$root/bench/outside_share.awk" "$out"
  rm -f "$out"
}

ratio() { echo "scale=3; $1 / $2" | bc | xargs printf '%.2f'; }

# The instructions of a whole run (callgrind), in billions.
instructions_of() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
  awk '/^summary:/ {printf "%.2f", $2 / 1e9}' "$out"
  rm -f "$out"
}

# The instructions of tavrolin, of the floor and of the floor with tavrolin's indexes ("-"
# where there is none): "a / b / c".
whole_instructions() {
  local t f same="-"
  t=$(instructions_of "$tool" "${args[@]}")
  f=$(instructions_of "$floor" .)
  if [[ ${programs[2]:-} = same ]]; then same=$(instructions_of "$floor" . --indexes "$dumps"); fi
  echo "$t / $f / $same"
}

# The output files of the scenario whose command line is in `args`: the name after the list's,
# and the same name with a suffix for each further output image.
outputs_of_args() {
  local i=0
  while [[ ${args[i]} == -* ]]; do
    case ${args[i]} in -[frpsm]) i=$((i + 2)) ;; *) i=$((i + 1)) ;; esac
  done
  local out=${args[i + 1]}
  ls -d "$out" "$out"_*.png 2>/dev/null || true
}

# Whether a program's files are the ones in folder $1, byte for byte: yes or no.
same_files() {
  local f
  for f in "$1"/*; do cmp -s "$f" "$(basename "$f")" || { echo no; return; }; done
  echo yes
}

# Whether the floor's files, and those of the floor with tavrolin's indexes (when it runs), are
# tavrolin's: "yes / yes", "no / yes", "yes / -".
floors_same_files() {
  local saved vs_floor vs_same="-"
  saved=$(mktemp -d)
  run_program tavrolin
  cp $(outputs_of_args) "$saved"
  run_program floor
  vs_floor=$(same_files "$saved")
  if [[ ${programs[2]:-} = same ]]; then
    run_program same
    vs_same=$(same_files "$saved")
  fi
  rm -rf "$saved"
  echo "$vs_floor / $vs_same"
}

printf '| scenario | tavrolin (s) | floor (s) | tavrolin / floor | floor with tavrolin'"'"'s indexes (s) | tavrolin / that | ImageMagick (s) | peak memory tavrolin / floor (MB) | the floors'"'"' files the same bytes |'
[[ $scaling = 1 ]] && printf ' time at 2x size |'
[[ $callgrind = 1 ]] && printf ' instructions outside the libraries |'
[[ $instructions = 1 ]] && printf ' instructions, tavrolin / floor / floor with its indexes (G) |'
printf '\n|---|---|---|---|---|---|---|---|---|'
[[ $scaling = 1 ]] && printf -- '---|'
[[ $callgrind = 1 ]] && printf -- '---|'
[[ $instructions = 1 ]] && printf -- '---|'
printf '\n'
dumps=$(mktemp -d)
trap 'rm -rf "$dumps"' EXIT
for s in "${scenarios[@]}"; do
  dir=$(workload "$s" 1)
  pushd "$dir" >/dev/null
  mapfile -t args <args
  programs=(tavrolin floor)
  if ! grep -qx -- -t args; then  # indexed: also the floor that compresses tavrolin's indexes
    run_program tavrolin
    "$floor" . --dump "$dumps"
    programs+=(same)
  fi
  if [[ -n $magick ]]; then
    mapfile -t margs <magick.args
    programs+=(magick)
  fi
  read -r -a medians < <(medians_in_turn "${programs[@]}")
  t=${medians[0]} f=${medians[1]} same="-" vs_same="-" m="-"
  if [[ ${programs[2]:-} = same ]]; then same=${medians[2]} vs_same=$(ratio "$t" "$same"); fi
  [[ -n $magick ]] && m=${medians[-1]}
  mem_t=$(peak_kb "$tool" "${args[@]}")
  mem_f=$(peak_kb "$floor" .)
  line="| $s | $t | $f | $(ratio "$t" "$f") | $same | $vs_same | $m | $((mem_t / 1024)) / $((mem_f / 1024)) | $(floors_same_files) |"
  if [[ $callgrind = 1 ]]; then share=$(outside_share "$tool" "${args[@]}"); fi
  if [[ $instructions = 1 ]]; then counts=$(whole_instructions); fi
  popd >/dev/null
  if [[ $scaling = 1 ]]; then
    read -r t1 t2 < <(doubling_medians "$dir" "$(workload "$s" 2)")
    line+=" $t2 ($(ratio "$t2" "$t1") x) |"
  fi
  [[ $callgrind = 1 ]] && line+=" $share |"
  [[ $instructions = 1 ]] && line+=" $counts |"
  echo "$line"
done
