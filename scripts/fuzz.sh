#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time over its corpus: the seeds
# committed under fuzz/corpus, the regression inputs under fuzz/regressions, and copies of
# real files from ../shared/testdata when it is there. Fails on any finding.
# Usage: scripts/fuzz.sh [seconds per target] [target...]   (FUZZ_BUILD: build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(area_list layout palette_file comment image_loader whole_run pack_list)
build=${FUZZ_BUILD:-build-fuzz}
testdata=../shared/testdata
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps.sh fuzz
if [[ ! -f $build/CMakeCache.txt ]]; then
  CC=clang CXX=clang++ cmake -S . -B $build -DTAVROLIN_FUZZ=ON -DTAVROLIN_TESTS=OFF \
    -DTAVROLIN_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build $build -j "$jobs" >/dev/null

# Copies real files into a working corpus; `prefix` is put in front of each copy (the
# palette target's first byte chooses the file name), `skip` bytes are cut from the front.
add_real_files() {
  local corpus=$1 prefix=$2 skip=$3
  shift 3
  [[ -d $testdata ]] || return 0
  local file i=0
  while IFS= read -r -d '' file; do
    { printf "$prefix"; tail -c +$((skip + 1)) "$file"; } >"$corpus/real-$((i++))"
  done < <(find "$@" -type f ! -name LICENSE ! -name '*.md' ! -name '*.csv' -print0 2>/dev/null)
}

failed=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  cp fuzz/corpus/"$target"/* "$corpus"/
  [[ -d fuzz/regressions/$target ]] && cp fuzz/regressions/"$target"/* "$corpus"/
  case $target in
    image_loader) add_real_files "$corpus" '' 0 "$testdata/pngsuite" "$testdata/gif-suite" \
                    "$testdata/palettes/image" ;;
    palette_file) add_real_files "$corpus" '\0' 0 "$testdata/palettes"
                  add_real_files "$corpus" '\1' 0 "$testdata/palettes/aco" ;;
    comment) add_real_files "$corpus" '' 8 "$testdata/pngsuite/primary" ;;
  esac
  echo "== $target: ${seconds}s over $(ls "$corpus" | wc -l) inputs"
  if ! ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
       UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=4096 \
         -malloc_limit_mb=4096 -timeout=20 -close_fd_mask=3 -print_final_stats=1 \
         -artifact_prefix="$artifacts/" "$corpus" 2>"$build/$target.log"; then
    echo "!! $target found a problem; see $build/$target.log and $artifacts/"
    grep -E 'ERROR|SUMMARY|runtime error' "$build/$target.log" | head -5 || true
    failed=1
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/$target.log" | tr '\n' ' '
  echo
done
exit $failed
