#!/usr/bin/env bash
# The whole test suite: a normal and an ASan+UBSan build, every test of both
# under CTest, then each fuzz target briefly over its seed corpus.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
bash scripts/install-deps.sh
fail=0

build() { # dir, extra cmake args...; $target, when set, is all that is built
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" ${target:+--target "$target"}
}

build build
build build-asan -DPELORIN_SANITIZE=ON -DPELORIN_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for dir in build build-asan; do
  echo "== tests: $dir"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300) || fail=1
done

if command -v clang++ >/dev/null; then
  echo "== fuzz"
  CC=clang CXX=clang++ target=fuzz_targets build build-fuzz -DPELORIN_FUZZ=ON -DPELORIN_TESTS=OFF -DPELORIN_BENCH=OFF
  for f in build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus=fuzz/corpus/${name#fuzz_}
    mkdir -p "build-fuzz/work/$name"
    echo "-- $name"
    "$f" -runs=20000 -max_len=2048 "build-fuzz/work/$name" "$corpus" >"build-fuzz/work/$name.log" 2>&1 \
      || { fail=1; tail -40 "build-fuzz/work/$name.log"; }
  done
elif [ "${CI:-}" = true ]; then
  echo "test: clang is missing, fuzz targets cannot run" >&2
  fail=1
fi

[ $fail -eq 0 ] && echo "ALL TESTS PASSED" || echo "SOME TESTS FAILED"
exit $fail
