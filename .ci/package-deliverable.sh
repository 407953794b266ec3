#!/usr/bin/env bash
# Copies one built deliverable into its dist folder and checks what it links against:
# the ARM build must be static, the Windows builds may import only system DLLs, except the
# shared run-time build, whose run-time DLLs are copied beside it.
# Usage: package-deliverable.sh NAME TOOLCHAIN BUILD_DIR DIST_DIR
set -euo pipefail
name=$1 toolchain=$2 build_dir=$3 dist_dir=$4

rm -rf "$dist_dir"
mkdir -p "$dist_dir"

if [ "$toolchain" = arm-linux-gnueabihf ]; then
    cp "$build_dir/quonrise" "$dist_dir/$name"
    if arm-linux-gnueabihf-readelf -l "$dist_dir/$name" | grep -q INTERP ||
        arm-linux-gnueabihf-readelf -d "$dist_dir/$name" | grep -q NEEDED; then
        echo "package: $name is not statically linked" >&2
        exit 1
    fi
    echo "package: $dist_dir/$name (static ARM ELF)"
    exit 0
fi

cp "$build_dir/quonrise.exe" "$dist_dir/$name.exe"

# DLLs that every Windows installation has.
is_system_dll() {
    case "${1,,}" in
        kernel32.dll | msvcrt.dll | ntdll.dll | user32.dll | advapi32.dll | api-ms-win-*.dll)
            return 0 ;;
    esac
    return 1
}

imports_of() {
    "$toolchain-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'
}

static=1
case "$name" in *-crt) static=0 ;; esac

# Walk the imports of the program and of every DLL copied beside it.
pending=("$dist_dir/$name.exe")
while [ ${#pending[@]} -gt 0 ]; do
    binary=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        [ -n "$dll" ] || continue
        if is_system_dll "$dll"; then
            continue
        fi
        if [ $static -eq 1 ]; then
            echo "package: $name imports $dll, but must depend on system DLLs only" >&2
            exit 1
        fi
        [ -f "$dist_dir/$dll" ] && continue
        found=$("$toolchain-g++-posix" -print-file-name="$dll")
        if [ ! -f "$found" ]; then
            echo "package: $name needs $dll, which the $toolchain toolchain does not ship" >&2
            exit 1
        fi
        cp "$found" "$dist_dir/$dll"
        pending+=("$dist_dir/$dll")
    done < <(imports_of "$binary")
done

if [ $static -eq 0 ] && [ "$(find "$dist_dir" -name '*.dll' | wc -l)" -eq 0 ]; then
    echo "package: $name should use the shared run-time DLLs but imports none" >&2
    exit 1
fi
echo "package: $dist_dir: $(cd "$dist_dir" && echo *)"
