#!/usr/bin/env bash
# Times whole tavrolin-pack runs on generated sprite corpora against their floors (the same
# decoding and the same compression of the same sheets on the same threads, and nothing else;
# bench/pack_floor.cc), each run and its floor in turn, round after round, and prints for each
# corpus and each way of running it the medians of wall time, CPU time (user + system) and
# peak memory (/usr/bin/time), the ratios to the floor, the bytes of the sheets and how the
# floor's sheets compare with the program's; zopflipng's bytes on the sheets of
# --compress best; the sheets and their occupancy; and, with --callgrind, the instructions of
# the one-thread runs and where tavrolin-pack's go.
#
#   bench/pack_run.sh [--runs N] [--jobs N] [--no-zopfli] [--callgrind] [count...]
#                                                      (counts: 1000 5000 20000; 5 rounds)
#   BUILD_JOBS=4 bench/pack_run.sh ...                 the build's jobs (default: nproc)
#
# The ways of running (every one with --trim --padding 2 --max-size 2048, and a list):
#   -j 1      from nothing (out/ emptied, untimed), one thread; floor --threads 1
#   -j N      the same on every core (or --jobs N); floor --threads N
#   fast      --compress fast, on every core; floor --pieces --threads N
#   best      --compress best, on every core; floor --best --threads N
#   again     over its own outputs with nothing changed; floor --stat (the inputs' and sheets'
#             status, which a rerun must at least take)
#   changed   over its own outputs in a copy of the corpus, one sprite changed before each
#             run (a pixel, and so its time; untimed); floor: the sheets that change, and
#             every input they draw
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
jobs=""
zopfli=1
callgrind=0
counts=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --no-zopfli) zopfli=0; shift ;;
    --callgrind) callgrind=1; shift ;;
    --no-callgrind) callgrind=0; shift ;;
    *) counts+=("$1"); shift ;;
  esac
done
[[ ${#counts[@]} -gt 0 ]] || counts=(1000 5000 20000)
cores=$(nproc)
threads=${jobs:-$cores}
jobs_flag=()
[[ -z $jobs ]] || jobs_flag=(-j "$jobs")

scripts/install-deps.sh bench
build="build-bench"
cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_BENCH=ON -DTAVROLIN_TESTS=OFF >/dev/null
cmake --build $build -j "${BUILD_JOBS:-$cores}" --target tavrolin-pack sprite_corpus pack_floor \
  pack_occupancy >/dev/null
pack=$PWD/$build/tavrolin-pack
floor=$PWD/$build/bench/pack_floor
corpus_tool=$PWD/$build/bench/sprite_corpus
occupancy=$PWD/$build/bench/pack_occupancy
work=$PWD/$build/pack-runs
scenarios=(fast best j1 jN again changed)  # again follows jN, over the outputs it wrote

# The corpus of `count` sprites, made once: its folder.
corpus() {
  local dir=$work/corpus-$1
  if [[ ! -f $dir/sprites/.complete ]]; then
    rm -rf "$dir"
    "$corpus_tool" "$dir/sprites" "$1"
    touch "$dir/sprites/.complete"  # a hidden file, which tavrolin-pack's folder walk passes over
  fi
  echo "$dir"
}

pack_args=(--sheet out/atlas.png --data out/atlas.json --list out/atlas.csv --trim --padding 2
           --max-size 2048 sprites)

# tavrolin-pack's options for a way of running, beside pack_args.
pack_options() {
  case $1 in
    j1) echo -j 1 ;;
    fast) echo --compress fast "${jobs_flag[@]}" ;;
    best) echo --compress best "${jobs_flag[@]}" ;;
    *) echo "${jobs_flag[@]}" ;;
  esac
}

# The floor's command line for a way of running, in its folder (changed/ for `changed`).
floor_options() {
  case $1 in
    j1) echo --threads 1 dumps floor-out ;;
    jN) echo --threads "$threads" dumps floor-out ;;
    fast) echo --pieces --threads "$threads" dumps floor-out ;;
    best) echo --best --threads "$threads" dumps floor-out ;;
    again) echo --stat dumps out ;;
    changed) echo --threads "$threads" "${changed_sheets[$count]}" ../dumps floor-out ;;
  esac
}

is_fresh() { [[ $1 = j1 || $1 = jN || $1 = fast || $1 = best ]]; }
folder_of() { if [[ $1 = changed ]]; then echo "$work/corpus-$count/changed"; else echo "$work/corpus-$count"; fi; }

# Before a fresh run: no earlier outputs.
clear_outputs() { rm -rf out && mkdir out; }

# Readies a run of `way` in the current folder, untimed: out/ emptied for a fresh one, the
# floor's folder emptied, the changed sprite swapped for its other version.
set_up() {
  if is_fresh "$1"; then clear_outputs; fi
  rm -rf floor-out
  if [[ $1 = changed ]]; then
    local next=versions/a.png
    cmp -s "$changed_path" versions/a.png && next=versions/b.png
    cp "$next" "$changed_path"  # new bytes, and the time of now
  fi
}

declare -A wall cpu mem
# Runs a command and adds its wall time (read around it, to the millisecond), CPU time (user +
# system, /usr/bin/time's, to the hundredth) and peak memory (MB) to the figures of `key`.
measure() {
  local key=$1
  shift
  local start end u s kb
  start=$(date +%s.%N)
  if ! /usr/bin/time -f '%U %S %M' -o "$work/time.out" "$@" >/dev/null 2>&1; then
    echo "pack_run: failed: $*" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  read -r u s kb <"$work/time.out"
  wall[$key]+="$(echo "$end - $start" | bc) "
  cpu[$key]+="$(echo "$u + $s" | bc) "
  mem[$key]+="$((kb / 1024)) "
}

# One run of `way` and then its floor, in the way's folder.
run_pair() {
  pushd "$(folder_of "$1")" >/dev/null
  set_up "$1"
  # shellcheck disable=SC2046  # the options are single words
  measure "$count-$1-pack" "$pack" "${pack_args[@]}" $(pack_options "$1")
  # shellcheck disable=SC2046
  measure "$count-$1-floor" "$floor" $(floor_options "$1")
  popd >/dev/null
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR] = $1} END {printf "%.3f", a[int((NR + 1) / 2)]}'; }
ratio() { echo "scale=4; $1 / $2" | bc | xargs printf '%.2f'; }
giga() { awk -v n="$1" 'BEGIN {printf "%.2f G", n / 1e9}'; }
bytes_of() { cat "$@" | wc -c; }
thousands() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }

# How the floor's sheets in floor-out/ compare with tavrolin-pack's in out/: "bytes" when every
# IDAT is the same, else "pixels" when every sheet decodes to the same pixels, else a failure.
compare_sheets() {
  local sheet same=bytes
  for sheet in out/atlas*.png; do
    "$floor" --same-idat "$sheet" "floor-out/${sheet#out/}" >/dev/null && continue
    if "$floor" --same-pixels "$sheet" "floor-out/${sheet#out/}" >/dev/null; then
      same=pixels
    else
      echo "pack_run: the floor's $sheet is not tavrolin-pack's in pixels" >&2
      exit 1
    fi
  done
  echo "$same"
}

# zopflipng on each of out/'s sheets (its defaults, a sheet a thread) into zopfli/: the bytes
# of what it made, and its wall time.
zopfli_bytes() {
  rm -rf zopfli && mkdir zopfli
  local start end
  start=$(date +%s.%N)
  # shellcheck disable=SC2016  # $1 is the inner shell's
  printf '%s\n' out/atlas*.png |
    xargs -P "$threads" -I{} sh -c 'zopflipng -y "$1" "zopfli/${1#out/}" >/dev/null' _ {}
  end=$(date +%s.%N)
  echo "$(bytes_of zopfli/atlas*.png) $(echo "$end - $start" | bc | xargs printf '%.1f')"
}

declare -A verdict sheet_bytes changed_sheets zopfli_of sheets_of occupancy_of
# Readies a corpus: its floor's dumps from a one-thread run, each way run once with its floor
# and their sheets compared, the outputs of every core checked against one thread's, the
# copy for `changed` and the sheets a changed sprite lands on.
prepare() {
  local way marker
  clear_outputs
  "$pack" "${pack_args[@]}" -j 1 >/dev/null 2>&1
  rm -rf dumps reference && cp -a out reference
  "$floor" --dump dumps out/atlas.csv out/atlas*.png
  local sheet_files=(out/atlas*.png)
  sheets_of[$count]=${#sheet_files[@]}
  occupancy_of[$count]=$("$occupancy" out/atlas*.json | sed 's/.*: //')
  for way in fast best j1 jN; do
    set_up "$way"
    # shellcheck disable=SC2046
    "$pack" "${pack_args[@]}" $(pack_options "$way") >/dev/null 2>&1
    # shellcheck disable=SC2046
    "$floor" $(floor_options "$way")
    verdict[$count-$way]=$(compare_sheets)
    if [[ $way = j? && ${verdict[$count-$way]} != bytes ]]; then
      echo "pack_run: the floor's sheets do not compress as tavrolin-pack's do ($way)" >&2
      exit 1
    fi
    sheet_bytes[$count-$way]=$(bytes_of out/atlas*.png)
    if [[ $way = best && $zopfli = 1 ]]; then zopfli_of[$count]=$(zopfli_bytes); fi
  done
  diff -r out reference >/dev/null || echo "pack_run: on every core the outputs differ from one thread's" >&2
  marker=$(mktemp)
  "$pack" "${pack_args[@]}" "${jobs_flag[@]}" >/dev/null 2>&1
  [[ -z $(find out -newer "$marker" -type f) ]] || echo "pack_run: the run again rewrote files" >&2
  verdict[$count-again]=-
  sheet_bytes[$count-again]=$(bytes_of out/atlas*.png)

  rm -rf changed && mkdir -p changed/versions && cp -a sprites reference changed/
  mv changed/reference changed/out
  changed_path=$(cd changed && find sprites -name "$(printf 'sprite_%05d.png' $((count / 2)))")
  cp -a "changed/$changed_path" changed/versions/a.png
  "$corpus_tool" --changed changed/versions/a.png changed/versions/b.png
  pushd changed >/dev/null
  set_up changed
  touch "$marker"
  "$pack" "${pack_args[@]}" "${jobs_flag[@]}" >/dev/null 2>&1
  local changed_list
  changed_list=$(find out -newer "$marker" -name 'atlas*.png' -printf '%f\n' | sort)
  [[ -n $changed_list ]] || echo "pack_run: changing $changed_path changed no sheet" >&2
  changed_sheets[$count]=$(for s in $changed_list; do printf -- '--sheet %s ' "$s"; done)
  changed_names[$count]=$(paste -sd ' ' <<<"$changed_list")
  verdict[$count-changed]=-
  sheet_bytes[$count-changed]=$(bytes_of out/atlas*.png)
  popd >/dev/null
  rm -f "$marker"
}

declare -A changed_names changed_of
for count in "${counts[@]}"; do
  pushd "$(corpus "$count")" >/dev/null
  prepare
  changed_of[$count]=$changed_path
  popd >/dev/null
done
# Every way on every corpus once a round, each run beside its floor, so that the machine's
# drift falls on all alike.
for ((i = 0; i < runs; ++i)); do
  for count in "${counts[@]}"; do
    changed_path=${changed_of[$count]}
    for way in "${scenarios[@]}"; do run_pair "$way"; done
  done
done

echo "Cores (nproc): $cores; the runs on every core: ${jobs:+-j $jobs, }floor --threads $threads." \
  "Rounds: $runs (the medians)."
echo
printf '| sprites | run | wall (s) | floor (s) | wall / floor | CPU (s) | floor CPU (s) | CPU / floor |'
printf ' peak memory / floor (MB) | sheets (bytes) | floor'"'"'s sheets |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|\n'
declare -A name_of=([j1]="-j 1" [jN]="-j ${jobs:-$cores}" [fast]="fast" [best]="best"
                    [again]="again, nothing changed" [changed]="one sprite changed")
for count in "${counts[@]}"; do
  for way in j1 jN fast best again changed; do
    k=$count-$way
    w=$(median <<<"${wall[$k-pack]}") fw=$(median <<<"${wall[$k-floor]}")
    c=$(median <<<"${cpu[$k-pack]}") fc=$(median <<<"${cpu[$k-floor]}")
    m=$(median <<<"${mem[$k-pack]}") fm=$(median <<<"${mem[$k-floor]}")
    wr=$(awk -v a="$w" -v b="$fw" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}')
    cr=$(awk -v a="$c" -v b="$fc" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}')
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s / %s | %s | %s |\n' "$(thousands "$count")" \
      "${name_of[$way]}" "$w" "$fw" "$wr" "$c" "$fc" "$cr" "${m%.*}" "${fm%.*}" \
      "$(thousands "${sheet_bytes[$k]}")" "${verdict[$k]}"
  done
done

echo
printf '| sprites | sheets | occupancy | changed sprite | the sheets it changed |\n|---|---|---|---|---|\n'
for count in "${counts[@]}"; do
  printf '| %s | %s | %s | %s | %s |\n' "$(thousands "$count")" "${sheets_of[$count]}" \
    "${occupancy_of[$count]}" "${changed_of[$count]}" "${changed_names[$count]}"
done
if [[ $zopfli = 1 ]]; then
  echo
  printf '| sprites | best (bytes) | zopflipng (bytes) | best / zopflipng | zopflipng (s) |\n'
  printf '|---|---|---|---|---|\n'
  for count in "${counts[@]}"; do
    read -r z zs <<<"${zopfli_of[$count]}"
    printf '| %s | %s | %s | %s | %s |\n' "$(thousands "$count")" \
      "$(thousands "${sheet_bytes[$count-best]}")" "$(thousands "$z")" \
      "$(ratio "${sheet_bytes[$count-best]}" "$z")" "$zs"
  done
fi
first=${counts[0]} last=${counts[-1]}
if [[ $first != "$last" ]]; then
  echo
  echo "tavrolin-pack's time at $last sprites over its time at $first, -j 1:" \
    "$(ratio "$(median <<<"${wall[$last-j1-pack]}")" "$(median <<<"${wall[$first-j1-pack]}")")"
fi
[[ $callgrind = 1 ]] || exit 0

# The instructions of a one-thread run; its output file is kept as fresh.callgrind,
# again.callgrind or floor.callgrind for callgrind_annotate.
instructions() {
  local command=("$pack" "${pack_args[@]}" -j 1)
  if [[ $1 = fresh ]]; then clear_outputs; fi
  if [[ $1 = floor ]]; then command=("$floor" --threads 1 dumps floor-out); fi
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

echo
printf '| sprites | tavrolin-pack -j 1 | floor | tavrolin-pack / floor | again, nothing changed |'
printf ' packing | decoding | PNG writing | data files | the rest of its own |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
declare -A ir
for count in "${counts[@]}"; do
  pushd "$work/corpus-$count" >/dev/null
  for p in fresh again floor; do ir[$count-$p]=$(instructions "$p"); done
  packing=$(under fresh.callgrind place_pack)
  decoding=$(under fresh.callgrind img_decode_file)
  writing=$(under fresh.callgrind png_write_image)
  data=$(under fresh.callgrind format_json)
  # tavrolin-pack's own work but packing and the data files: the total less those and less
  # the libraries' work (decoding, and libpng with zlib).
  rest=$((ir[$count-fresh] - packing - data - decoding - writing))
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$(thousands "$count")" \
    "$(giga "${ir[$count-fresh]}")" "$(giga "${ir[$count-floor]}")" \
    "$(ratio "${ir[$count-fresh]}" "${ir[$count-floor]}")" "$(giga "${ir[$count-again]}")" \
    "$(giga "$packing")" "$(giga "$decoding")" "$(giga "$writing")" "$(giga "$data")" \
    "$(giga "$rest")"
  popd >/dev/null
done
echo
echo "The callgrind files are kept as $work/corpus-N/{fresh,again,floor}.callgrind."
