#!/usr/bin/env bash
# The benchmarks built and each run once, so they cannot rot (no timing is judged), and
# under callgrind the instructions per Elapse and per simulated frame of the demo, which
# fail the stage when the busiest Elapse or the simulated frame takes more than 10 % above
# its reference count (deterministic counts, not timings).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset bench >/dev/null
cmake --build --preset bench
for benchmark in build/bench/velkor-bench-frame build/bench/velkor-bench-real-text \
    build/bench/velkor_sim_benchmark; do
    if [ -x "$benchmark" ]; then
        "$benchmark" --benchmark_min_time=0.01
    fi
done
bash scripts/callgrind-elapse.sh
bash scripts/callgrind-sim-frame.sh
