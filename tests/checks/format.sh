#!/usr/bin/env bash
# Every C++ source of the tree is formatted with the committed .clang-format.
#   format.sh SOURCE_DIR CLANG_FORMAT
set -euo pipefail
cd "$1"
find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -not -path 'tests/fuzz/corpus/*' -print0 |
    sort -z | xargs -0 "$2" --dry-run --Werror
echo "formatted: $(find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -not -path 'tests/fuzz/corpus/*' | wc -l) files"
