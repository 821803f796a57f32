#!/usr/bin/env bash
# The benchmarks built and run once, so they cannot rot (no timing is judged), and the
# instructions per Elapse under callgrind printed for the record.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset bench >/dev/null
cmake --build --preset bench
build/bench/velkor-bench-frame --benchmark_min_time=0.01
bash scripts/callgrind-elapse.sh
