#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test.
# Each part of the project adds its own stage in scripts/test.d/, run in name order.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
for stage in scripts/test.d/*.sh; do
    echo "=== $(basename "$stage" .sh)"
    bash "$stage"
done
echo "=== all test stages passed"
