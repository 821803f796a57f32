#!/usr/bin/env bash
# The release: scripts/release.sh builds it here, then once more from a copy of this tree in
# another folder, and every file of the two dist/ folders must be the same to the byte.
# Then the packages are unpacked into fresh folders and used as a user gets them:
#
# - the zip, under Wine: every conformance script replayed with each DLL of plugin/ by the
#   packaged velkor-replay.exe of its width (the 32-bit one reported skipped, with the
#   reason, where this machine runs no 32-bit programs); the DLL creates its Velkor.ini
#   where none is, with the packaged file's settings, and reads the packaged file to the
#   same run; velkor-sim.exe runs the demo and checks the manual's worked example to the
#   bytes the Linux velkor-sim gives, for --jobs 1 and 2; every tool's --help and
#   --version; the DLLs' version resource;
# - the tarball: its tools run from the unpacked folder (and give the Linux side of the
#   comparisons above); the .deb, unpacked with dpkg -x into a fresh root: its tools run
#   from there; `cmake --install` into a fresh prefix;
# - every link and image of the HTML documents resolves to a file (and an anchor) in the
#   package.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
started=$SECONDS
work="$root/build/release-test"
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "25-release: $*" >&2
    exit 1
}

echo "--- the release, built here"
bash scripts/release.sh
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/linux/CMakeCache.txt)"
zip="velkor-$version-windows.zip"
tarball="velkor-$version-linux-x86_64.tar.gz"
deb="velkor_${version}_amd64.deb"
firstBuild=$((SECONDS - started))

echo "--- the release, built again from a copy in another folder"
copy="$work/another/folder/velkor"
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$copy"
secondStarted=$SECONDS
(cd "$copy" && bash scripts/release.sh >"$work/second-build.log" 2>&1) ||
    { tail -30 "$work/second-build.log"; fail "the second build failed"; }
secondBuild=$((SECONDS - secondStarted))
for file in "$zip" "$tarball" "$deb" SHA256SUMS; do
    if ! cmp -s "dist/$file" "$copy/dist/$file"; then
        # Which entries differ, to find what made them differ.
        mkdir -p "$work/differ/a" "$work/differ/b"
        case "$file" in
            *.zip) unzip -q "dist/$file" -d "$work/differ/a"; unzip -q "$copy/dist/$file" -d "$work/differ/b" ;;
            *.tar.gz) tar -xzf "dist/$file" -C "$work/differ/a"; tar -xzf "$copy/dist/$file" -C "$work/differ/b" ;;
            *.deb) dpkg -x "dist/$file" "$work/differ/a"; dpkg -x "$copy/dist/$file" "$work/differ/b" ;;
        esac
        diff -rq "$work/differ/a" "$work/differ/b" || true
        fail "dist/$file differs between two builds of the same tree in two folders"
    fi
done
echo "the two builds are the same to the byte: $zip, $tarball, $deb, SHA256SUMS"
(cd dist && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match dist/"

echo "--- the packages unpacked"
windows="$work/windows"
linux="$work/linux"
debRoot="$work/deb-root"
mkdir -p "$windows" "$linux" "$debRoot"
unzip -q "dist/$zip" -d "$windows"
windows="$windows/velkor-$version-windows"
tar -xzf "dist/$tarball" -C "$linux"
linux="$linux/velkor-$version-linux-x86_64"
dpkg -x "dist/$deb" "$debRoot"
for file in plugin/x86/Velkor.dll plugin/x64/Velkor.dll Velkor.ini velkor-sim.exe \
    velkor-beacon.exe velkor-replay.exe x86/velkor-replay.exe README.txt LICENSE \
    README.html docs/manual.html docs/scenario-format.html; do
    [ -f "$windows/$file" ] || fail "the zip lacks $file"
done
for file in Velkor.so velkor-sim velkor-beacon velkor-replay LICENSE README.html docs/manual.html; do
    [ -f "$linux/$file" ] || fail "the tarball lacks $file"
done
[ -n "$(ls "$windows/licenses")" ] || fail "the zip carries no third-party licences"

echo "--- the version, from CMake, everywhere"
for tool in velkor-sim velkor-beacon velkor-replay; do
    [ "$("$linux/$tool" --version)" = "$tool $version" ] || fail "$tool --version is not $tool $version"
    [ "$("$debRoot/usr/bin/$tool" --version)" = "$tool $version" ] ||
        fail "the .deb's $tool --version is not $tool $version"
done
[ "$(dpkg-deb -f "dist/$deb" Version)" = "$version" ] || fail "the .deb's version is not $version"
for dll in plugin/x86/Velkor.dll plugin/x64/Velkor.dll; do
    resource="$(strings -el "$windows/$dll")"
    for field in FileVersion ProductVersion; do
        grep -A1 -x "$field" <<<"$resource" | tail -1 | grep -qx "$version" ||
            fail "$dll: its version resource has no $field $version"
    done
    grep -A1 -x ProductName <<<"$resource" | tail -1 | grep -qx Velkor ||
        fail "$dll: its version resource names no product Velkor"
    grep -qx FileDescription <<<"$resource" || fail "$dll: its version resource has no description"
done

echo "--- the .deb's tools from a fresh root"
grep -q libc6 <<<"$(dpkg-deb -f "dist/$deb" Depends)" || fail "the .deb declares no dependencies"
lib="$(find "$debRoot/usr/lib" -name Velkor.so)"
[ -n "$lib" ] || fail "the .deb has no Velkor.so"
decoded="$("$debRoot/usr/bin/velkor-beacon" decode 3045)"
grep -q "aspect 3 limited to 45 km/h" <<<"$decoded" || fail "the .deb's velkor-beacon does not decode 3045"
"$debRoot/usr/bin/velkor-replay" "$lib" examples/stop-signal.calls >"$work/deb-replay.txt"
build/default/velkor-replay build/default/Velkor.so examples/stop-signal.calls >"$work/default-replay.txt" 2>/dev/null ||
    "$linux/velkor-replay" "$linux/Velkor.so" examples/stop-signal.calls >"$work/default-replay.txt"
cmp -s "$work/deb-replay.txt" "$work/default-replay.txt" ||
    fail "the .deb's Velkor.so replays examples/stop-signal.calls otherwise"
(cd "$work" && "$debRoot/usr/bin/velkor-sim" -q "$debRoot/usr/share/doc/velkor/examples/demo.toml" >deb-demo.txt) ||
    fail "the .deb's velkor-sim does not run its packaged demo scenario"
[ -f "$debRoot/usr/share/doc/velkor/docs/manual.html" ] || fail "the .deb has no manual"
[ -f "$debRoot/usr/share/doc/velkor/copyright" ] || fail "the .deb has no copyright file"

echo "--- cmake --install with a prefix"
cmake --install build/release/linux --prefix "$work/prefix" >/dev/null
[ "$("$work/prefix/bin/velkor-sim" --version)" = "velkor-sim $version" ] ||
    fail "velkor-sim installed with a prefix does not run"
[ -f "$work/prefix/share/doc/velkor/docs/manual.md" ] || fail "the install has no manual"

echo "--- the HTML documents' links"
checkLinks() {
    local folder="$1" page target file anchor count=0
    while IFS= read -r page; do
        while IFS= read -r target; do
            case "$target" in
                http:* | https:* | mailto:*) continue ;;
            esac
            file="${target%%#*}"
            anchor=""
            [ "$file" != "$target" ] && anchor="${target#*#}"
            if [ -z "$file" ]; then
                file="$page"
            else
                file="$(dirname "$page")/$file"
            fi
            [ -f "$file" ] || fail "${page#"$folder"/}: the link $target leads to no file in the package"
            if [ -n "$anchor" ]; then
                grep -q "id=\"$anchor\"" "$file" ||
                    fail "${page#"$folder"/}: the link $target leads to no such place in ${file#"$folder"/}"
            fi
            count=$((count + 1))
        done < <(grep -o -E '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="//; s/"$//')
    done < <(find "$folder" -name '*.html')
    echo "$count links and images resolve in ${folder#"$work"/}"
}
checkLinks "$windows"
checkLinks "$linux"
checkLinks "$debRoot/usr/share/doc/velkor"

echo "--- the zip under 64-bit Wine"
prefix64="$root/build/release-wine/wine64"
wine64=(bash "$root/scripts/wine64.sh" "$prefix64")
bash scripts/wine64.sh "$prefix64" --init
trap 'bash "$root/scripts/wine64.sh" "$prefix64" --stop || true' EXIT
for tool in velkor-sim velkor-beacon velkor-replay; do
    [ "$("${wine64[@]}" "$windows/$tool.exe" --version | tr -d '\r')" = "$tool $version" ] ||
        fail "$tool.exe --version is not $tool $version"
    "${wine64[@]}" "$windows/$tool.exe" --help | tr -d '\r' >"$work/$tool-windows-help.txt"
    "$linux/$tool" --help >"$work/$tool-linux-help.txt"
    cmp -s "$work/$tool-windows-help.txt" "$work/$tool-linux-help.txt" ||
        fail "$tool.exe --help differs from $tool --help"
done
! grep -q -- --sweep-worker "$work/velkor-sim-windows-help.txt" ||
    fail "velkor-sim.exe --help shows the worker mode"

# The conformance scripts with each DLL, through the packaged velkor-replay.exe of its width.
cmake --preset default >/dev/null
cmake --build --preset default --target velkor_conformance_test >/dev/null
conformance="$(sed -n 's/^VELKOR_CONFORMANCE_DIR:PATH=//p' build/default/CMakeCache.txt)"
build/default/tests/velkor_conformance_test --under-wine \
    --replay="bash $root/scripts/wine64.sh $prefix64 $windows/velkor-replay.exe" \
    --plugin="$windows/plugin/x64/Velkor.dll" --scripts="$conformance" >"$work/conformance-x64.log" 2>&1 ||
    { tail -30 "$work/conformance-x64.log"; fail "the packaged 64-bit DLL fails the conformance scripts"; }
echo "plugin/x64/Velkor.dll: $(grep -o -E '[0-9]+ tests? from [0-9]+ test suites? ran' "$work/conformance-x64.log" | tail -1), all passed"

# Velkor.ini: created by the DLL where none is, with the packaged file's settings; and the
# packaged file read to the same run as the defaults.
script="$work/stop-signal-with-packaged-ini.calls"
tr -d '\r' <"$windows/Velkor.ini" | sed 's/^/module-ini /' >"$script"
cat examples/stop-signal.calls >>"$script"
"${wine64[@]}" "$windows/velkor-replay.exe" "$windows/plugin/x64/Velkor.dll" examples/stop-signal.calls |
    tr -d '\r' >"$work/replay-created-ini.txt"
"${wine64[@]}" "$windows/velkor-replay.exe" "$windows/plugin/x64/Velkor.dll" "$script" |
    tr -d '\r' >"$work/replay-packaged-ini.txt"
sed -n '/^module-ini$/,/^cwd-ini/p' "$work/replay-created-ini.txt" | sed -n 's/^| //p' >"$work/created.ini"
[ -s "$work/created.ini" ] || fail "the DLL created no Velkor.ini beside itself"
tr -d '\r' <"$windows/Velkor.ini" | grep -v '^;' | cmp -s - "$work/created.ini" ||
    fail "the packaged Velkor.ini holds other settings than the file the DLL creates"
sed '/^module-ini$/,$d' "$work/replay-created-ini.txt" >"$work/run-created.txt"
sed '/^module-ini$/,$d' "$work/replay-packaged-ini.txt" >"$work/run-packaged.txt"
[ -s "$work/run-created.txt" ] && cmp -s "$work/run-created.txt" "$work/run-packaged.txt" ||
    fail "the DLL runs otherwise with the packaged Velkor.ini than with the defaults"
echo "Velkor.ini: created with the defaults where none is; the packaged one reads to the same run"

# velkor-sim.exe: the demo, and the manual's worked example checked on one and two workers.
mkdir -p "$work/sim-windows" "$work/sim-linux"
# The account, less the lines that name where the files went (Z:\... under Wine).
(cd "$work/sim-windows" && "${wine64[@]}" "$windows/velkor-sim.exe" | tr -d '\r' |
    grep -v -E '^(trace|chart): ' >demo.txt)
(cd "$work/sim-linux" && "$linux/velkor-sim" | grep -v -E '^(trace|chart): ' >demo.txt)
for file in demo.txt velkor-demo.svg velkor-demo.csv; do
    cmp -s "$work/sim-windows/$file" "$work/sim-linux/$file" ||
        fail "velkor-sim.exe's demo gives another $file than velkor-sim"
done
example="$windows/docs/examples/route-check.toml"
# Runs a command with its standard output into FILE, and prints its exit code.
statusOf() {
    local out="$1" status=0
    shift
    "$@" >"$out" 2>/dev/null || status=$?
    echo "$status"
}
linuxStatus="$(cd "$work/sim-linux" && statusOf check.txt "$linux/velkor-sim" check "$example" \
    --jobs 2 --report check.md --chart check.svg)"
# The worked example before its fixes has error-level findings.
[ "$linuxStatus" = 1 ] || fail "velkor-sim check of $example exits with $linuxStatus, not 1"
(cd "$work/sim-linux" && "$linux/velkor-sim" check "$example" --report check.json >/dev/null 2>&1) || true
for jobs in 1 2; do
    out="$work/sim-windows/jobs-$jobs"
    mkdir -p "$out"
    status="$(cd "$out" && statusOf check-crlf.txt "${wine64[@]}" "$windows/velkor-sim.exe" check \
        "$example" --jobs "$jobs" --report check.md --chart check.svg)"
    [ "$status" = "$linuxStatus" ] ||
        fail "velkor-sim.exe check --jobs $jobs exits with $status, velkor-sim with $linuxStatus"
    (cd "$out" && "${wine64[@]}" "$windows/velkor-sim.exe" check "$example" --jobs "$jobs" \
        --report check.json >/dev/null 2>&1) || true
    tr -d '\r' <"$out/check-crlf.txt" >"$out/check.txt"
    for file in check.txt check.md check.json check.svg; do
        cmp -s "$out/$file" "$work/sim-linux/$file" ||
            fail "velkor-sim.exe check --jobs $jobs gives another $file than velkor-sim"
    done
done
echo "velkor-sim.exe: the demo and the worked example's check (--jobs 1 and 2) give the Linux bytes"

echo "--- a worker of velkor-sim.exe check that dies or hangs stops the check, as on Linux"
long="$work/long-sweep.toml"
cat examples/demo.toml >"$long"
printf '\n[check]\ncareless_over = [5, 10, 15, 20, 25, 30, 35, 40]\n' >>"$long"
# The process ids of this stage's running workers (Wine runs each as a Linux process).
workers() {
    local process
    for process in /proc/[0-9]*; do
        tr '\0' ' ' 2>/dev/null <"$process/cmdline" |
            grep -q 'release-test.windows.*velkor-sim\.exe --sweep-worker' && basename "$process"
    done
    return 0
}
workerFault() {
    local signal="$1" says="$2" log="$work/worker-$1.err" check worker="" tries=0 status=0
    (cd "$work" && exec "${wine64[@]}" "$windows/velkor-sim.exe" check "$long" --jobs 2 --hang-after 10 \
        >"$work/worker-$signal.out" 2>"$log") &
    check=$!
    while [ -z "$worker" ] && [ "$tries" -lt 600 ]; do
        sleep 0.05
        worker="$(workers | head -1)"
        tries=$((tries + 1))
    done
    [ -n "$worker" ] || { kill "$check"; fail "no worker process of velkor-sim.exe check appeared"; }
    kill -"$signal" "$worker"
    wait "$check" || status=$?
    [ "$status" -eq 2 ] || fail "velkor-sim.exe check with a worker sent SIG$signal exits with $status, not 2"
    grep -q "velkor-sim check: the check could not be made in run " "$log" && grep -q -E "$says" "$log" ||
        fail "velkor-sim.exe check with a worker sent SIG$signal says: $(tr -d '\r' <"$log" | tail -1)"
    [ ! -s "$work/worker-$signal.out" ] || fail "velkor-sim.exe check wrote a report after SIG$signal"
    # A worker ended by the check leaves Wine's process table a moment later.
    tries=0
    while [ -n "$(workers)" ] && [ "$tries" -lt 100 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    [ -z "$(workers)" ] || fail "velkor-sim.exe check left a worker behind after SIG$signal"
    echo "a worker sent SIG$signal: $(tr -d '\r' <"$log" | grep 'could not be made')"
}
workerFault KILL 'a worker \(process [0-9]+\) (ended with exit code|crashed)'
# A stopped worker's run makes no progress: after --hang-after it is taken for hung.
workerFault STOP 'so it was taken for hung and stopped'

echo "--- the zip's 32-bit DLL under 32-bit Wine"
prefix32="$root/build/release-wine/wine32"
status=0
answer="$(bash scripts/wine32.sh "$prefix32" --init)" || status=$?
if [ "$status" -eq 77 ]; then
    echo "*** The 32-bit DLL's conformance runs were SKIPPED, ${answer}"
elif [ "$status" -ne 0 ]; then
    echo "$answer"
    fail "32-bit Wine could not be set up"
else
    trap 'bash "$root/scripts/wine64.sh" "$prefix64" --stop || true; bash "$root/scripts/wine32.sh" "$prefix32" --stop || true' EXIT
    build/default/tests/velkor_conformance_test --under-wine \
        --replay="bash $root/scripts/wine32.sh $prefix32 $windows/x86/velkor-replay.exe" \
        --plugin="$windows/plugin/x86/Velkor.dll" --scripts="$conformance" >"$work/conformance-x86.log" 2>&1 ||
        { tail -30 "$work/conformance-x86.log"; fail "the packaged 32-bit DLL fails the conformance scripts"; }
    echo "plugin/x86/Velkor.dll: $(grep -o -E '[0-9]+ tests? from [0-9]+ test suites? ran' "$work/conformance-x86.log" | tail -1), all passed"
fi

echo "--- sizes"
(cd dist && for file in "$zip" "$tarball" "$deb"; do
    printf '%-40s %8d bytes (%d KiB)\n' "$file" "$(stat -c %s "$file")" "$(($(stat -c %s "$file") / 1024))"
done)
echo "--- 25-release took $((SECONDS - started)) s (the first build $firstBuild s, the second $secondBuild s)"
