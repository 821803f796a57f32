#!/usr/bin/env bash
# The 32-bit runs on a machine that runs no 32-bit programs, tried on any machine: a ctest
# of the runs and the static checks with VELKOR_NO_32BIT=1 must report every run skipped,
# with the reason in its output, and pass every static check.
#
#   check_32bit_skip.sh CTEST FOLDER RUNS STATIC_CHECKS
#
# FOLDER holds the tests (a ctest there keeps its records apart from the ctest around it);
# RUNS and STATIC_CHECKS are regular expressions of test names.
set -uo pipefail
ctest="$1"
folder="$2"
runs="$3"
staticChecks="$4"
reason="skipped: VELKOR_NO_32BIT=1 is set: this machine is taken to run no 32-bit programs"

fail() {
    echo "FAIL: $*"
    exit 1
}

# "NUMBER NAME" of each test that matches.
testsMatching() {
    "$ctest" --test-dir "$folder" -N -R "$1" | sed -n 's/^ *Test *#\([0-9]*\): \(.*\)$/\1 \2/p'
}

mapfile -t runTests < <(testsMatching "$runs")
mapfile -t staticTests < <(testsMatching "$staticChecks")
[ ${#runTests[@]} -gt 0 ] || fail "no test matches $runs"
[ ${#staticTests[@]} -gt 0 ] || fail "no test matches $staticChecks"

output="$(VELKOR_NO_32BIT=1 "$ctest" --test-dir "$folder" -V -R "$runs|$staticChecks" 2>&1)"
status=$?
echo "$output"
echo "---"
[ "$status" -eq 0 ] || fail "ctest with VELKOR_NO_32BIT=1 exited with $status"
for entry in "${runTests[@]}"; do
    number="${entry%% *}"
    name="${entry#* }"
    grep -Eq "Test +#$number: $name \.+\*\*\*Skipped" <<<"$output" ||
        fail "$name is not reported skipped"
    grep -Fxq "$number: $reason, natively or under qemu-user" <<<"$output" ||
        fail "$name does not give the reason"
    echo "$name: skipped, with the reason"
done
for entry in "${staticTests[@]}"; do
    name="${entry#* }"
    grep -Eq "Test +#[0-9]+: $name \.+ +Passed" <<<"$output" || fail "$name did not pass"
    echo "$name: passed"
done
