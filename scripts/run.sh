#!/usr/bin/env bash
# The main job. The client and the stand-in server are not built yet, so for
# now this installs the dependencies, builds everything that exists and lists
# what was built.
set -eu
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
echo
echo "Built (xpelorin and the stand-in server do not exist yet):"
find build -maxdepth 3 \( -name '*.a' -o -type f -perm -u+x \) ! -name '*.sh' ! -path '*/CMakeFiles/*' \
  ! -name 'test_*' ! -name 'fuzz_*' | sort | sed 's/^/  /'
