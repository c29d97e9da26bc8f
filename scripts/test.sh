#!/usr/bin/env bash
# Set-up and build (scripts/setup.sh), then the whole CTest suite, headless.
# Widget tests use Qt's offscreen platform; tests that need a real X server
# start their own Xvfb (tests/run-under-xvfb.sh).
#
# Then the checked run: the whole suite again, built in build-asan with
# AddressSanitizer and UndefinedBehaviorSanitizer (-DVANTREL_SANITIZE=ON).
# With clang that build also has the libFuzzer targets of fuzz/, each a test
# that fuzzes for VANTREL_FUZZ_SECONDS (20 s) from the seeds in
# fuzz/corpus/<target>/. Without clang the fuzz targets are skipped.
# Then the race check: the tests that move transfers, cancels and Exit
# between threads, built in build-tsan with ThreadSanitizer
# (-DVANTREL_TSAN=ON), suppressions in scripts/tsan.supp.
# Each run ends with the tests and rows that skipped, and why.
# Exits non-zero when any test of any run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
status=0

# Runs the whole suite in build tree $1 (further arguments go to CTest, such
# as -R to pick tests). After CTest's output: every test and
# row that skipped, with its reason (QtTest's SKIP lines in the tests' output,
# which CTest keeps in Testing/Temporary/LastTest.log), so a green run says
# what it did not check; then CTest's summary line once more, as the last line.
run_suite() {
  local tree=$1 summary rc=0
  shift
  (cd "$tree" && ctest --output-on-failure -j"$jobs" --timeout 300 "$@") | tee "$tree/ctest.out" ||
    rc=1
  echo "== Skipped in $tree:"
  [ -f "$tree/Testing/Temporary/LastTest.log" ] && awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $3 }
    /^SKIP   : / { sub(/^SKIP   : /, ""); print "  " test ": " $0; n++ }
    END { if (!n) print "  nothing" }
  ' "$tree/Testing/Temporary/LastTest.log"
  summary=$(grep -E '^[0-9]+% tests passed' "$tree/ctest.out" | tail -1) || true
  [ -z "$summary" ] || echo "$summary"
  return "$rc"
}

run_suite build || status=1

checked=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON)
if command -v clang++ >/dev/null 2>&1; then
  checked+=(-DCMAKE_CXX_COMPILER=clang++ -DVANTREL_FUZZ=ON)
else
  echo "clang++ not found: the sanitizer run goes without the fuzz targets"
  checked+=(-DVANTREL_FUZZ=OFF)
fi
echo "== Sanitizer run (build-asan)"
cmake -S . -B build-asan "${checked[@]}"
cmake --build build-asan -j"$jobs"

# Undefined behaviour stops the test that meets it; leaks fail it, except
# those of system libraries listed in scripts/lsan.supp.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan || status=1
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

# gcc's ThreadSanitizer: the runtime of clang 14 stops on an internal check
# once Qt starts a child process (QProcess) from a process with threads.
echo "== Race check (build-tsan)"
# Exit during a fetch is among tst_Form1's rows; tst_Form1_commands runs no
# transfer, only Qt's folder dialog and its threads. tst_SvgPicture and
# tst_Form1_window draw the window's pictures and fill the font database on
# the start-up worker while the window is built.
raced=(tst_clsDownload tst_ItemDownload tst_Form1 tst_faultmatrix tst_SvgPicture tst_Form1_window)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TSAN=ON \
  -DCMAKE_CXX_COMPILER=g++
cmake --build build-tsan -j"$jobs" --target "${raced[@]}"
# A race fails its test. The children QProcess starts (openssl, mkfifo,
# mount, the ftp server, a session bus) only exec: die_after_fork=0 lets them.
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:die_after_fork=0"
run_suite build-tsan -R "^($(IFS='|'; echo "${raced[*]}"))\$" || status=1

exit "$status"
