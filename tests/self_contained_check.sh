#!/usr/bin/env bash
# Fails when a file of the project reaches above the project's own folder:
# a clone with nothing beside it must build, test and benchmark.  Paths that
# climb out of the tree are what such a reach looks like in CMake files,
# scripts and sources; the program's own install layout (bin/../share) and
# paths into the build tree are the only climbs allowed.
set -u
root=${1:?usage: self_contained_check.sh SOURCE_DIR}
cd "$root" || exit 2
pattern='\.\./shared|(SOURCE_DIR|sourceDir|LIST_DIR|BINARY_DIR)\}?/\.\.|\.\./\.\.'
if [ -d .git ] || [ -f .git ]; then
  hits=$(git grep -nIE "$pattern" -- . ':!tests/self_contained_check.sh' ':!tests/data/corpus/COPYING*')
else
  hits=$(grep -rnIE "$pattern" --exclude-dir=build* --exclude=self_contained_check.sh --exclude='COPYING*' .)
fi
if [ -n "$hits" ]; then
  echo "files that read outside the source tree:"
  echo "$hits"
  exit 1
fi
echo "nothing reads outside $root"
