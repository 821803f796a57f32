#!/usr/bin/env bash
# Builds the release and writes into dist/:
#
#   velkor-VERSION-windows.zip        both Velkor.dll (plugin/x86, plugin/x64), Velkor.ini,
#                                     the 64-bit velkor-sim.exe, velkor-beacon.exe and
#                                     velkor-replay.exe, the 32-bit velkor-replay.exe (x86/)
#                                     for the 32-bit DLL, the documents
#   velkor-VERSION-linux-x86_64.tar.gz
#                                     Velkor.so, Velkor.ini, the three tools, the documents
#   velkor_VERSION_amd64.deb          the tools in /usr/bin, Velkor.so in the library folder,
#                                     the documents in /usr/share/doc/velkor
#   SHA256SUMS                        over the three
#
# The documents: LICENSE, the licences of the libraries compiled into the tools (from their
# Debian copyright files) in licenses/, README.txt, the README, the manual and the other
# documents as HTML (rendered by pandoc, links between them rewritten to the HTML pages)
# with their images, and the examples.
#
# The same commit gives the same bytes in any folder at any time: the builds (the release-*
# presets) map the source folder out of every file, the Windows programs carry no link
# time, and every archive lists its entries sorted, with owner root and the time of the
# commit (SOURCE_DATE_EPOCH, from git unless it is set). VELKOR_RELEASE_JOBS sets the
# build's parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

bash scripts/install-deps.sh

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null)" || [ -z "$SOURCE_DATE_EPOCH" ]; then
        echo "$0: not a git checkout: set SOURCE_DATE_EPOCH to the commit's time (seconds since 1970)" >&2
        exit 2
    fi
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C
umask 022
jobs="${VELKOR_RELEASE_JOBS:-$(nproc)}"

for preset in release-linux release-win32 release-win64; do
    echo "--- build $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/linux/CMakeCache.txt)"
if [ -z "$version" ]; then
    echo "$0: no project version in build/release/linux/CMakeCache.txt" >&2
    exit 1
fi
linux=build/release/linux
win32=build/release/win32
win64=build/release/win64

stage="$root/build/release/stage"
rm -rf "$stage"
mkdir -p "$stage" dist

# The libraries compiled into the tools, by the Debian package whose copyright file holds
# their licence; the Windows programs also carry the compiler's runtime and MinGW-w64's.
licencesLinux=(libcli11-dev libdragonbox-dev nlohmann-json3-dev)
licencesWindows=("${licencesLinux[@]}" libtomlplusplus-dev gcc-mingw-w64-base mingw-w64-common)

# documents FOLDER LINE-END PACKAGE...: the documents, and the licences of those packages.
documents() {
    local folder="$1" lineEnd="$2"
    shift 2
    mkdir -p "$folder/docs" "$folder/licenses"
    cp LICENSE "$folder/LICENSE"
    cp -r examples "$folder/examples"
    cp -r docs/images docs/examples "$folder/docs/"
    local page
    for page in README.md docs/*.md docs/examples/*.md; do
        local html="${page%.md}.html"
        pandoc --from gfm --to html5 --standalone --lua-filter scripts/release-docs.lua \
            --metadata pagetitle="Velkor $version: $(sed -n '1s/^# //p' "$page")" \
            --output "$folder/$html" "$page"
    done
    rm -f "$folder"/docs/examples/*.md
    local package
    for package in "$@"; do
        cp "/usr/share/doc/$package/copyright" "$folder/licenses/$package.txt"
    done
    sed "s/\$/$lineEnd/" scripts/release-readme.txt | sed "s/@VERSION@/$version/g" >"$folder/README.txt"
}

# Every entry as root owns it, with the commit's time and plain permissions.
normalise() {
    find "$1" -type d -exec chmod 755 {} +
    find "$1" -type f -exec chmod 644 {} +
    if [ $# -gt 1 ]; then
        chmod 755 "${@:2}"
    fi
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

echo "--- velkor-$version-windows.zip"
name="velkor-$version-windows"
folder="$stage/$name"
mkdir -p "$folder/plugin/x86" "$folder/plugin/x64"
cp "$win32/Velkor.dll" "$folder/plugin/x86/Velkor.dll"
cp "$win64/Velkor.dll" "$folder/plugin/x64/Velkor.dll"
"$linux/velkor-default-settings" "$folder/Velkor.ini"
cp "$win64/velkor-sim.exe" "$win64/velkor-beacon.exe" "$win64/velkor-replay.exe" "$folder/"
# A 64-bit program cannot load a 32-bit DLL: the 32-bit DLL is replayed by this one.
mkdir -p "$folder/x86"
cp "$win32/velkor-replay.exe" "$folder/x86/velkor-replay.exe"
documents "$folder" '\r' "${licencesWindows[@]}"
normalise "$folder"
rm -f "dist/$name.zip"
(cd "$stage" && find "$name" -type f | sort | zip -X -D -q -9 -@ "$root/dist/$name.zip")

echo "--- velkor-$version-linux-x86_64.tar.gz"
name="velkor-$version-linux-x86_64"
folder="$stage/$name"
mkdir -p "$folder"
cp "$linux/Velkor.so" "$linux/velkor-sim" "$linux/velkor-beacon" "$linux/velkor-replay" "$folder/"
"$linux/velkor-default-settings" "$folder/Velkor.ini"
documents "$folder" '' "${licencesLinux[@]}"
normalise "$folder" "$folder/velkor-sim" "$folder/velkor-beacon" "$folder/velkor-replay"
(cd "$stage" && tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" | gzip -n -9 >"$root/dist/$name.tar.gz")

echo "--- velkor_${version}_amd64.deb"
name="velkor_${version}_amd64"
debRoot="$stage/deb"
DESTDIR="$debRoot" cmake --install "$linux" --prefix /usr >/dev/null
docFolder="$debRoot/usr/share/doc/velkor"
# The HTML pages beside the Markdown the install put there, and the licences.
documents "$stage/deb-documents" '' "${licencesLinux[@]}"
cp -r "$stage/deb-documents/." "$docFolder/"
rm "$docFolder/LICENSE"
{
    echo "Velkor $version"
    echo
    cat LICENSE
    echo
    echo "The programs carry code of the libraries whose licences are in licenses/."
} >"$docFolder/copyright"
# The dependencies from the libraries the programs load, as Debian's own packages declare.
shlibs="$stage/shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: velkor\n\nPackage: velkor\nArchitecture: amd64\n' >"$shlibs/debian/control"
depends="$(cd "$shlibs" && dpkg-shlibdeps -O -e"$debRoot/usr/bin/velkor-sim" \
    -e"$debRoot/usr/bin/velkor-beacon" -e"$debRoot/usr/bin/velkor-replay" \
    -e"$(find "$debRoot/usr/lib" -name Velkor.so)" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
if [ -z "$depends" ]; then
    echo "$0: dpkg-shlibdeps found no dependencies of the programs" >&2
    exit 1
fi
mkdir -p "$debRoot/DEBIAN"
installedSize="$(du -sk --apparent-size "$debRoot/usr" | cut -f1)"
cat >"$debRoot/DEBIAN/control" <<EOF
Package: velkor
Version: $version
Architecture: amd64
Maintainer: Velkor developers <developers@velkor.invalid>
Installed-Size: $installedSize
Depends: $depends
Suggests: wine64
Section: misc
Priority: optional
Description: train-protection plug-in for a train simulator, and its tools
 Velkor.so is the plug-in a train simulator loads; velkor-sim drives it over a
 scripted route and checks whether a route's beacons protect every train and
 driver, velkor-replay replays a host's calls against any build of it, and
 velkor-beacon explains and forms the beacon codes. The manual is in
 /usr/share/doc/velkor.
EOF
normalise "$debRoot" "$debRoot/usr/bin/velkor-sim" "$debRoot/usr/bin/velkor-beacon" \
    "$debRoot/usr/bin/velkor-replay"
dpkg-deb --root-owner-group -Zxz --build "$debRoot" "dist/$name.deb" >/dev/null

(cd dist && sha256sum "velkor-$version-windows.zip" "velkor-$version-linux-x86_64.tar.gz" \
    "velkor_${version}_amd64.deb" >SHA256SUMS)
echo "--- dist/"
(cd dist && ls -l --time-style=+ | sed 1d && cat SHA256SUMS)
