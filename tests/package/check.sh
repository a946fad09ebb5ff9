#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds a small consumer against it,
# once through find_package and once through pkg-config.
set -euo pipefail
build_dir=$1
source_dir=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build_dir" --prefix "$tmp/prefix" >/dev/null
cmake -S "$source_dir/consumer" -B "$tmp/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" >/dev/null
cmake --build "$tmp/consumer" >/dev/null
LD_LIBRARY_PATH="$tmp/prefix/lib:$tmp/prefix/lib/x86_64-linux-gnu" "$tmp/consumer/consumer"
pcdir=$(dirname "$(find "$tmp/prefix" -name vexlan256.pc | head -n 1)")
flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs vexlan256)
c++ -std=c++20 "$source_dir/consumer/main.cpp" $flags -o "$tmp/consumer-pc"
LD_LIBRARY_PATH="$tmp/prefix/lib:$tmp/prefix/lib/x86_64-linux-gnu" "$tmp/consumer-pc"
# README's pkg-config line: with the rpath it gives, the program runs without LD_LIBRARY_PATH.
c++ -std=c++20 "$source_dir/consumer/main.cpp" $flags \
  -Wl,-rpath,"$(PKG_CONFIG_PATH="$pcdir" pkg-config --variable=libdir vexlan256)" -o "$tmp/consumer-rpath"
env -u LD_LIBRARY_PATH "$tmp/consumer-rpath"
