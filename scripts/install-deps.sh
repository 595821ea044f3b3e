#!/usr/bin/env bash
# Installs the Debian packages that building and testing tavrolin need, when any is missing.
# As root it runs apt-get non-interactively; otherwise it prints the command to run and fails.
# Usage: scripts/install-deps.sh [build|fuzz|bench|format|browser|godot|plist|all]   (default: build)
set -euo pipefail

build_pkgs=(g++ cmake make pkg-config libpng-dev zlib1g-dev libdeflate-dev libxxhash-dev libstb-dev libgtest-dev nlohmann-json3-dev groff-base)
fuzz_pkgs=(clang libclang-rt-14-dev)
bench_pkgs=(libbenchmark-dev valgrind time imagemagick zopfli)
format_pkgs=(clang-format)
# The engine test (tests/engines): Chromium, and Node.js and npm unless some are on PATH already
# (a Node.js from elsewhere has its own npm, which Debian's would clash with).
browser_pkgs=(chromium)
command -v node >/dev/null || browser_pkgs+=(nodejs)
command -v npm >/dev/null || browser_pkgs+=(npm)
# The Godot engine test (tests/engines/check-godot.sh): Godot 3's headless build, and Node.js,
# which lays out its inputs.
godot_pkgs=(godot3-server)
command -v node >/dev/null || godot_pkgs+=(nodejs)
# The property-list test (tests/engines/check-plist.py) reads them with Python's plistlib.
plist_pkgs=(python3)

case "${1:-build}" in
  build) wanted=("${build_pkgs[@]}") ;;
  fuzz) wanted=("${build_pkgs[@]}" "${fuzz_pkgs[@]}") ;;
  bench) wanted=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
  format) wanted=("${format_pkgs[@]}") ;;
  browser) wanted=("${browser_pkgs[@]}") ;;
  godot) wanted=("${godot_pkgs[@]}") ;;
  plist) wanted=("${plist_pkgs[@]}") ;;
  all) wanted=("${build_pkgs[@]}" "${fuzz_pkgs[@]}" "${bench_pkgs[@]}" "${format_pkgs[@]}"
               "${browser_pkgs[@]}" "${godot_pkgs[@]}" "${plist_pkgs[@]}") ;;
  *) echo "usage: $0 [build|fuzz|bench|format|browser|godot|plist|all]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
