#!/bin/sh
# Fails when clang-format would change any C++ file of the project.
set -eu
cd "$(dirname "$0")/.."
find app engine host tests bench fuzz -name '*.cpp' -o -name '*.h' | sort |
    xargs clang-format --dry-run --Werror
