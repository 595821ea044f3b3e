#!/usr/bin/env bash
# Checks that every tracked C++ source and header under src/, tests/, fuzz/, bench/ and tools/
# is as clang-format 14 would write it with the repository's .clang-format. Changes nothing;
# fails listing the files that differ. Other versions of clang-format format some constructs
# differently, so the check refuses them. Fix with: clang-format -i $(git ls-files '*.cc' '*.h')
# Usage: scripts/check-format.sh   (CLANG_FORMAT: the program to run, default clang-format)
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}

if ! version=$("$clang_format" --version 2>/dev/null); then
  echo "$clang_format not found: install it with scripts/install-deps.sh format" >&2
  exit 2
fi
if [[ "$version" != *"version 14."* ]]; then
  echo "The check needs clang-format 14; $clang_format is: $version" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- {src,tests,fuzz,bench,tools}/'*.cc' {src,tests,fuzz,bench,tools}/'*.h')
if [[ ${#files[@]} -eq 0 ]]; then
  echo "No tracked C++ files found: the check runs in a git checkout" >&2
  exit 2
fi
differ=()
for file in "${files[@]}"; do
  "$clang_format" --dry-run --Werror "$file" >/dev/null 2>&1 || differ+=("$file")
done

if [[ ${#differ[@]} -ne 0 ]]; then
  echo "${#differ[@]} of ${#files[@]} files differ from what .clang-format asks:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  echo "Fix them with: clang-format -i <file>..., or all at once with:" >&2
  echo "  clang-format -i \$(git ls-files '*.cc' '*.h')" >&2
  exit 1
fi
echo "All ${#files[@]} C++ files follow .clang-format."
