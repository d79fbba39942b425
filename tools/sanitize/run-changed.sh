#!/usr/bin/env bash
# Builds under a sanitizer only the test programs that see the files changed
# since a commit, and runs only the test suites that see them:
#
#   tools/sanitize/run-changed.sh <commit> [address|thread] [gcc|clang] [ctest arguments ...]
#
# The sanitizer defaults to address (with UBSan), the compiler to gcc. A
# changed folder runs all its own tests and, in the folders above it, the
# suites whose files include the changed units' headers (see
# changed_tests.py, which prints the choice with --explain;
# TROVIKA_CHANGED_DEEP=1 adds the suites that reach a changed unit only
# through other units' source files). The build folder
# is the one of tools/sanitize/run-suite.sh, which this runs with the chosen
# targets and tests, so the build after a small change is a small one. Exit
# status 0 when nothing was chosen or every chosen test passed clean.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ $# -lt 1 ] || [[ $1 == -* ]]; then
  [ $# -lt 1 ] || echo "run-changed.sh: unknown option $1" >&2
  echo "usage: $0 <commit> [address|thread] [gcc|clang] [ctest arguments ...]" >&2
  exit 2
fi
commit=$1
sanitizer=${2:-address}
compiler=${3:-gcc}
shift $(($# >= 3 ? 3 : $#))
choice=$(python3 tools/sanitize/changed_tests.py "$commit" ${TROVIKA_CHANGED_DEEP:+--deep})
if [ -z "$choice" ]; then
  echo "No test sees the files changed since $commit."
  exit 0
fi
targets=$(sed -n 1p <<<"$choice")
labels=$(sed -n 2p <<<"$choice")
suites=$(sed -n 3p <<<"$choice")
echo "Test programs: $targets"
TROVIKA_SANITIZE_TARGETS="$targets" exec tools/sanitize/run-suite.sh "$sanitizer" "$compiler" \
  -L "$labels" -R "$suites" "$@"
