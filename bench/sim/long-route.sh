#!/usr/bin/env bash
# A long line for the memory and chart-size benchmarks, as a scenario on the standard output:
#
#   bench/sim/long-route.sh HOURS FRAME_MS [moving]
#
# A signal every 2 km, a station every 7 km with a 30 s stop, a 50 km/h restriction every
# 20 km, and a driver who keeps 100 km/h between them, vigilance and the door interlock on;
# the run ends after HOURS hours. With "moving" the train starts at 80 km/h and the first
# signal clears a minute after the start, so the check's built-in grid varies the start
# speed and the aspect timing too (270 runs instead of 30): it shows aspect 3 until then.
set -euo pipefail
hours="$1"
frame="$2"
moving="${3:-}"
km=$((hours * 80 + 10))
start_speed=0
if [ "$moving" = moving ]; then
    start_speed=80
fi
cat <<EOF
title = "$hours hours on a long line"
[train]
power_acceleration = [0.8, 1.5, 2.1, 2.6, 3.0]
full_acceleration_up_to = 40
brake_deceleration = [0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0]
emergency_deceleration = 4.5
rolling_resistance = 0.03
air_resistance_at_100 = 0.15
start_time = 06:00:00
start_speed = $start_speed
[settings]
EBEnabled = 1
DIR = 1
[run]
frame_step = $frame
until_time = $((hours * 3600))
[driver]
braking = 1.0
[[driver.speed]]
from = 0
speed = 100
[[route.beacon]]
position = 10
optional = 5110
EOF
for ((at = 0; at < km; at += 2)); do
    if [ "$moving" = moving ] && [ "$at" -eq 2 ]; then
        printf '[[route.signal]]\nname = "S2"\nposition = 2000\naspect = 3\n'
        printf 'changes = [{ time = 06:01:00, aspect = 5 }]\n'
    else
        printf '[[route.signal]]\nname = "S%d"\nposition = %d\naspect = 5\n' "$at" $((at * 1000))
    fi
done
for ((at = 7; at < km; at += 7)); do
    printf '[[driver.stop]]\nposition = %d\ndwell = 30\ndoors = true\n' $((at * 1000))
done
for ((at = 10; at < km; at += 20)); do
    printf '[[route.beacon]]\nposition = %d\noptional = -500050\n' $((at * 1000 - 500))
    printf '[[route.beacon]]\nposition = %d\noptional = -1\n' $((at * 1000 + 800))
    printf '[[driver.speed]]\nfrom = %d\nspeed = 50\n' $((at * 1000 - 20))
    printf '[[driver.speed]]\nfrom = %d\nspeed = 100\n' $((at * 1000 + 800))
done
