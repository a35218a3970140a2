#!/bin/sh
# Runs some of a test program's tests with a temporary folder of their own and fails when
# anything is left in it afterwards: every test cleans up after itself.
# Usage: leaves_nothing.sh TEST_PROGRAM GTEST_FILTER
set -u
scratch=$(mktemp -d) || exit 1
TMPDIR=$scratch "$1" --gtest_filter="$2" >/dev/null
status=$?
left=$(ls -A "$scratch")
rm -rf "$scratch"
[ "$status" -eq 0 ] || { echo "the tests failed (status $status)"; exit 1; }
[ -z "$left" ] || { echo "left in the temporary folder: $left"; exit 1; }
