#!/usr/bin/env bash
# Developer entry point.
#   ./dev.sh demo    build, then run the main job with the test Java runtime
#   ./dev.sh test    build, then run every test (native with sanitizers, Windows under Wine)
#   ./dev.sh build   build both trees only
#   ./dev.sh bench   build, then run the benchmarks
#   ./dev.sh fuzz [seconds]  build the fuzz targets with clang, run each (default 60 s)
#   ./dev.sh dist    build (Release), then write build/dist/zandrel-<version>-windows-x64.zip,
#                    zandrel-<version>-linux-x64.tar.gz and zandrel_<version>_amd64.deb
#   ./dev.sh demo-linux   build the Linux launcher (release), then show it running the server
#   ./dev.sh bench-linux  build the Linux launcher (release), then time its start against java
# Installs missing Debian packages and creates the Wine prefix on first use.
# ZANDREL_BUILD_DIR moves the build trees and the prefix (default: ./build).
set -euo pipefail

root=$(cd "$(dirname "$0")" && pwd)
build=${ZANDREL_BUILD_DIR:-$root/build}
windows_build=$build/windows
native_build=$build/native
linux_build=$build/linux
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
jobs=$(nproc)
# Wine's programs start with the address space laid out without randomisation; see
# cmake/wine_fixed_layout.sh.in. What the prefix starts (the service manager, the
# services) inherits the layout.
fixed_layout=(setarch "$(uname -m)" --addr-no-randomize)

packages=(g++ make cmake googletest openjdk-17-jdk-headless
          g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine zip unzip
          python3 curl zlib1g-dev libz-mingw-w64-dev
          # the packaging checks (tests/packaging)
          yamllint python3-yaml python3-kubernetes python3-pyhcl ansible ansible-lint
          # the Linux release and its checks
          dpkg-dev lintian)

log() { printf '== %s\n' "$*"; }

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  log "installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

start_prefix() {
  mkdir -p "$build"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "creating the Wine prefix $WINEPREFIX"
    "${fixed_layout[@]}" wineboot -i >/dev/null 2>&1 || true
    # wineboot returns while its session is still ending; anything started before that
    # session's server has gone would get a second service manager.
    wineserver -w
  fi
  # Keep the prefix up: services die when the prefix goes idle. (A server that is
  # already persistent makes this exit with 2.)
  wineserver -p || true
  "${fixed_layout[@]}" wineboot >/dev/null 2>&1 || true
  "$root/tests/one_service_manager.sh" "$WINEPREFIX"
}

# Ends a prefix and waits until its server has gone, so that the next start finds it
# down rather than still ending.
end_prefix() {
  WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  WINEPREFIX=$1 wineserver -w 2>/dev/null || true
}

stop_prefix() {
  end_prefix "$WINEPREFIX"
  # The service tests' own prefix, which they keep up for a while after their last run.
  end_prefix "$windows_build/wineprefix-service-runtime"
  end_prefix "$windows_build/wineprefix-own-manager"
}

build_all() {
  log "building (Windows)"
  cmake -S "$root" -B "$windows_build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DZANDREL_WINEPREFIX="$WINEPREFIX" >/dev/null
  cmake --build "$windows_build" -j "$jobs"
  log "building (native, sanitizers)"
  cmake -S "$root" -B "$native_build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$native_build" -j "$jobs"
}

# Runs one ctest tree; adds its counts to the totals.
passed=0
failed=0
run_ctest() {
  local tree=$1 name=$2 parallel=$3 out
  log "tests ($name)"
  out=$(mktemp)
  set +e
  ctest --test-dir "$tree" -j "$parallel" --output-on-failure --timeout 900 2>&1 | tee "$out"
  set -e
  local line total fails
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out" | tail -n 1 || true)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
  else
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    fails=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
    passed=$((passed + total - fails))
    failed=$((failed + fails))
  fi
  rm -f "$out"
}

# What tests/run_windows_test.sh recorded of this run's Windows programs: how many ran,
# and which printed nothing (with the traces it kept of those).
report_windows_starts() {
  local records=$windows_build/wine-runs
  [ -f "$records/runs.log" ] || return 0
  local runs silent
  runs=$(wc -l <"$records/runs.log")
  silent=$(grep -c ' 0 bytes out' "$records/runs.log" || true)
  echo "windows test programs: $runs runs, $silent printed nothing"
  [ "$silent" -eq 0 ] || grep ' 0 bytes out' "$records/runs.log" | sed 's/^/  /'
}

run_tests() {
  run_ctest "$native_build" native "$jobs"
  rm -rf "$windows_build/wine-runs"
  run_ctest "$windows_build" windows 8
  report_windows_starts
  echo "tests: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# The process id of this prefix's Wine server: the one whose current directory is the
# prefix's server directory (.../server-<device>-<inode> of the prefix, both in hex).
wineserver_pid() {
  local suffix p
  suffix=$(printf '/server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for p in /proc/[0-9]*; do
    case $(readlink "$p/cwd" 2>/dev/null) in
      *"$suffix") echo "${p#/proc/}"; return ;;
    esac
  done
}

load_average() { cut -d' ' -f1-3 /proc/loadavg; }

# Each benchmark judges its goals against baselines of the same run; the load average
# beside it says how busy the machine was.
run_benchmarks() {
  # The capture benchmark reads Wine's server's CPU time from /proc through drive Z:.
  ZANDREL_BENCH_WINESERVER_PID=$(wineserver_pid)
  ZANDREL_BENCH_CLOCK_TICKS=$(getconf CLK_TCK)
  export ZANDREL_BENCH_WINESERVER_PID ZANDREL_BENCH_CLOCK_TICKS
  log "benchmark: launcher start to the server's main (load average $(load_average))"
  "${fixed_layout[@]}" wine "$windows_build/bin/bench_launcher_start.exe" 21 | tr -d '\r'
  log "benchmark: output capture throughput (32 MB; LogFileSize 10240 KB, then 200 KB)" \
    "(load average $(load_average))"
  "${fixed_layout[@]}" wine "$windows_build/bin/bench_capture.exe" 32 10240 5 | tr -d '\r'
  log "load average $(load_average)"
  "${fixed_layout[@]}" wine "$windows_build/bin/bench_capture.exe" 32 200 5 | tr -d '\r'
  log "benchmark: restart soak under the service manager (1000 restarts)" \
    "(load average $(load_average))"
  "${fixed_layout[@]}" wine "$windows_build/bin/bench_restart_soak.exe" 1000 | tr -d '\r'
  log "benchmark: -start and -stop against the service reaching the state (9 rounds)" \
    "(load average $(load_average))"
  "${fixed_layout[@]}" wine "$windows_build/bin/bench_admin_commands.exe" 9 | tr -d '\r'
  log "load average $(load_average)"
}

# Builds the libFuzzer targets (clang, everything instrumented) and runs each for
# $1 seconds from its seed corpus, ZANDREL_FUZZ_JOBS (default 4) at a time. New inputs go
# to build/fuzz/corpus/<target>, crash inputs to build/fuzz/findings/<target>; both start
# empty on every run, so the figures always start from the seeds.
run_fuzzers() {
  local seconds=${1:-60} fuzz_build=$build/fuzz parallel=${ZANDREL_FUZZ_JOBS:-4}
  log "building (fuzz, clang)"
  cmake -S "$root" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANDREL_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  local names=() corpora=() name corpus
  while read -r name corpus; do
    names+=("$name")
    corpora+=("$corpus")
  done <"$fuzz_build/fuzz_targets.txt"
  cmake --build "$fuzz_build" -j "$jobs" --target "${names[@]}"
  log "fuzzing ${#names[@]} targets for $seconds s each"
  local i
  for i in "${!names[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    run_fuzzer "$fuzz_build" "${names[$i]}" "${corpora[$i]}" "$seconds" &
  done
  wait || true
  print_fuzz_summary "$fuzz_build" "${names[@]}"
}

# One target: its working corpus first (libFuzzer adds new inputs there), the tree's seeds
# and crash inputs after it. Output is closed so that only libFuzzer's lines are logged.
run_fuzzer() {
  local fuzz_build=$1 name=$2 corpus=$3 seconds=$4
  local work=$fuzz_build/corpus/$name findings=$fuzz_build/findings/$name
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  "$fuzz_build/bin/$name" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=3 \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" "$work" "$corpus" \
    >"$fuzz_build/$name.log" 2>&1 || true
}

print_fuzz_summary() {
  local fuzz_build=$1 name log start end runs findings total=0
  shift
  printf '%-32s %12s %10s %10s %9s\n' target runs "cov start" "cov end" findings
  for name in "$@"; do
    log=$fuzz_build/$name.log
    start=$(grep -oE 'INITED cov: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
    end=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+$' || true)
    runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
    [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
    findings=$(find "$fuzz_build/findings/$name" -type f | wc -l)
    total=$((total + findings))
    printf '%-32s %12s %10s %10s %9s\n' "$name" "${runs:-?}" "${start:-?}" "${end:-?}" "$findings"
  done
  echo "fuzz: $total findings (logs: $fuzz_build/<target>.log, inputs: $fuzz_build/findings/)"
  [ "$total" -eq 0 ]
}

# The release packages: the zip from the Windows tree (always a Release build), the tarball
# and the Debian package from the Linux release build.
run_dist() {
  log "packaging"
  cmake -S "$root" -B "$windows_build" -DZANDREL_DIST_DIR="$build/dist" >/dev/null
  cmake --build "$windows_build" -j "$jobs" --target dist
  build_linux
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux_build/CMakeCache.txt")
  "$root/packaging/make_linux_package.sh" "$linux_build/bin/zandrel" "$root" "$version" "$build/dist"
}

run_demo() {
  "$root/tests/demo.sh" "$windows_build/bin" "$build/demo"
}

# The Linux launcher as shipped: a release build without sanitizers.
build_linux() {
  log "building (Linux release)"
  cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DZANDREL_SANITIZE=OFF >/dev/null
  cmake --build "$linux_build" -j "$jobs" --target zandrel zandrel_java_test_server bench_linux_start
}

command=${1:-test}
case "$command" in
  build) install_packages; start_prefix; build_all ;;
  test) install_packages; start_prefix; build_all; trap stop_prefix EXIT; run_tests ;;
  bench) install_packages; start_prefix; build_all; trap stop_prefix EXIT; run_benchmarks ;;
  demo) install_packages; start_prefix; build_all; trap stop_prefix EXIT; run_demo ;;
  dist) install_packages; start_prefix; build_all; trap stop_prefix EXIT; run_dist ;;
  fuzz) packages+=(clang libclang-rt-14-dev); install_packages; run_fuzzers "${2:-60}" ;;
  demo-linux) install_packages; build_linux; "$root/tests/demo_linux.sh" "$linux_build/bin" "$build/demo-linux" ;;
  bench-linux) install_packages; build_linux; "$linux_build/bin/bench_linux_start" 7 1000 ;;
  *) echo "usage: $0 demo|test|build|bench|dist|demo-linux|bench-linux|fuzz [seconds]" >&2; exit 2 ;;
esac
