#!/usr/bin/env bash
# Static checks of a Windows build, read with the target's objdump; for builds this machine
# cannot run (32-bit Windows code) they are the only checks there are.
#
#   check_pe_file.sh OBJDUMP CHECK FILE [OBJECT...]
#
# CHECK is one of
#   header-i386    FILE is a 32-bit (PE32, i386) DLL
#   header-x86-64  FILE is a 64-bit (PE32+, x86-64) DLL
#   exports        FILE exports exactly the sixteen entry points, under their plain names
#   pops-stdcall   every entry point removes its own arguments on return (32-bit stdcall):
#                  each ret of the function at the export's address pops the argument bytes
#                  of the table below, Elapse also its result pointer
#   pops-none      no entry point pops anything on return (the 64-bit convention)
#   imports        FILE imports from Windows' own DLLs only (no compiler runtime DLL)
#   sse2           the OBJECTs hold no x87 arithmetic: floating point is SSE2 throughout
set -euo pipefail

objdump="$1"
check="$2"
file="$3"
shift 3

fail() {
    echo "FAIL ($check, $file): $*" >&2
    exit 1
}

# Entry point and the bytes it pops as a 32-bit stdcall function.
declare -A stdcallPops=(
    [Load]=0 [Dispose]=0 [GetPluginVersion]=0 [SetVehicleSpec]=20 [Initialize]=4
    [Elapse]=52 [SetPower]=4 [SetBrake]=4 [SetReverser]=4 [KeyDown]=4 [KeyUp]=4
    [HornBlow]=4 [DoorOpen]=0 [DoorClose]=0 [SetSignal]=4 [SetBeaconData]=16
)

# Windows' own DLLs that a build may import from, in lower case.
systemDlls=" kernel32.dll msvcrt.dll ntdll.dll user32.dll advapi32.dll shell32.dll ole32.dll ws2_32.dll "

[ -f "$file" ] || fail "no such file"
headers="$("$objdump" -p "$file")"

# Lines "NAME RVA" for every exported name.
exportAddresses() {
    awk '
        /^Export Address Table -- Ordinal Base/ { inAddresses = 1; next }
        inAddresses && /^\t\[ *[0-9]+\] \+base\[ *[0-9]+\] +[0-9a-f]+ Export RVA/ {
            line = $0; sub(/^\t\[ */, "", line); index_ = line + 0
            split($0, fields, /\] */); rva = fields[3]; sub(/ .*/, "", rva)
            address[index_] = rva; next
        }
        inAddresses && /^$/ { inAddresses = 0 }
        /^\[Ordinal\/Name Pointer\] Table/ { inNames = 1; next }
        inNames && /^\t\[ *[0-9]+\] / {
            line = $0; sub(/^\t\[ */, "", line); index_ = line + 0
            name = $0; sub(/^\t\[ *[0-9]+\] /, "", name)
            print name, address[index_]; next
        }
        inNames && /^$/ { inNames = 0 }
    ' <<<"$headers"
}

# Lines "ADDRESS RET-OPERAND" for every ret instruction, ADDRESS being the start of the
# function that holds it (operand "-" for a plain ret).
functionReturns() {
    "$objdump" -d --no-show-raw-insn "$file" | awk '
        /^[0-9a-f]+ <.*>:$/ { start = $1; sub(/^0+/, "", start); next }
        /^ *[0-9a-f]+:\t(rep )?ret[lq]? *($|\$)/ {
            operand = "-"
            if (match($0, /\$0x[0-9a-f]+/)) { operand = substr($0, RSTART + 1, RLENGTH - 1) }
            print start, operand
        }
    '
}

imageBase() {
    awk '/^ImageBase/ { print $2 }' <<<"$headers"
}

checkPops() {
    local expectPops="$1"
    local base returns name rva address expected rets bad
    base=$((16#$(imageBase)))
    returns="$(functionReturns)"
    while read -r name rva; do
        address=$(printf '%x' $((base + 16#$rva)))
        rets="$(awk -v a="$address" '$1 == a { print $2 }' <<<"$returns")"
        if [ "$expectPops" = yes ]; then
            expected=$(printf '0x%x' "${stdcallPops[$name]}")
            [ "$expected" = 0x0 ] && expected="-"
            [ -n "$rets" ] || fail "$name (at $address) has no ret of its own"
            bad="$(grep -vx -- "$expected" <<<"$rets" || true)"
            [ -z "$bad" ] || fail "$name pops $(tr '\n' ' ' <<<"$bad")on return, expected $expected"
            echo "$name: pops ${expected/#-/nothing} at each of its $(wc -l <<<"$rets") ret"
        else
            bad="$(grep -vx -- "-" <<<"$rets" || true)"
            [ -z "$bad" ] || fail "$name pops $(tr '\n' ' ' <<<"$bad")on return, expected nothing"
            echo "$name: pops nothing"
        fi
    done < <(exportAddresses)
}

case "$check" in
    header-i386 | header-x86-64)
        format="${check#header-}"
        grep -q "file format pei-$format\$" <<<"$headers" || fail "not a pei-$format file"
        if [ "$format" = i386 ]; then magic="010b	(PE32)"; else magic="020b	(PE32+)"; fi
        grep -q "^Magic[[:space:]]*$magic" <<<"$headers" || fail "optional header magic is not $magic"
        awk '/^Characteristics/ { c = 1; next } c && /^\t/ { print; next } { c = 0 }' \
            <<<"$headers" | grep -qx $'\tDLL' || fail "the DLL flag is not set"
        echo "pei-$format, magic $magic, DLL"
        ;;
    exports)
        actual="$(exportAddresses | awk '{ print $1 }' | sort)"
        expected="$(printf '%s\n' "${!stdcallPops[@]}" | sort)"
        [ "$actual" = "$expected" ] ||
            fail "exports differ from the sixteen entry points:"$'\n'"$(diff <(echo "$expected") <(echo "$actual") || true)"
        echo "exports exactly: $(tr '\n' ' ' <<<"$actual")"
        ;;
    pops-stdcall) checkPops yes ;;
    pops-none) checkPops no ;;
    imports)
        dlls="$(awk '/^\tDLL Name: / { print $3 }' <<<"$headers")"
        [ -n "$dlls" ] || fail "no import table found"
        while read -r dll; do
            lower="$(tr '[:upper:]' '[:lower:]' <<<"$dll")"
            [[ "$systemDlls" == *" $lower "* ]] || fail "imports $dll, which is not a Windows DLL"
        done <<<"$dlls"
        echo "imports only: $(tr '\n' ' ' <<<"$dlls")"
        ;;
    sse2)
        [ $# -gt 0 ] || fail "no object files given"
        # Loads, stores, sign and magnitude are exact on the x87 stack (a double returned by
        # a library function arrives there); everything that rounds is not.
        rounding='(f(i?add|i?sub|i?subr|i?mul|i?div|i?divr)p?|fsqrt|fprem1?|frndint|fscale|fsin|fcos|fsincos|fptan|fpatan|f2xm1|fyl2x(p1)?|fistt?p?|fild)[lsq]{0,2}'
        found="$(for object in "$@"; do
            "$objdump" -d --no-show-raw-insn "$object" |
                { grep -E "^ *[0-9a-f]+:"$'\t'"($rounding)( |\$)" || true; } |
                sed "s|^|$(basename "$object"): |"
        done)"
        [ -z "$found" ] || fail "x87 arithmetic in the plug-in's code:"$'\n'"$found"
        echo "no x87 arithmetic in $# object files"
        ;;
    *) fail "unknown check" ;;
esac
