#!/usr/bin/env bash
# Runs tavrolin's main job on the bundled example and says what it made.
set -u
build=${1:-build}
tool="$build/tavrolin"
out="$build/demo"
mkdir -p "$out"

echo "== tavrolin demo: the area list examples/hero.csv =="
sed -n '/^[^#]/p' examples/hero.csv
echo
echo "Image loading is not built yet: the run below reads and checks the area list,"
echo "sizes the sheet and then reports that it cannot load its input."
echo
"$tool" examples/hero.csv "$out/hero.png" examples/hero-walk.png
echo "(exit status $?)"
