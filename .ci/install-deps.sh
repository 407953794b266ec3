#!/usr/bin/env bash
# Installs what the builds and tests need: the native toolchain and GoogleTest, the cross
# compilers of the deliverables, the emulators that run them here, the perft oracle and the
# formatter that checks the layout.
# Safe to run again: returns at once when everything is present.
set -euo pipefail

packages=(
    cmake g++ make python3 libgtest-dev clang-format
    g++-arm-linux-gnueabihf g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686
    qemu-user-static wine wine32:i386 wine64 stockfish
)

missing=()
for package in "${packages[@]}"; do
    # An :arch suffix names a foreign package; dpkg-query reports it under that full name.
    if ! dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
        missing+=("$package")
    fi
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    missing+=("(architecture i386)")
fi
if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: everything present"
    exit 0
fi
echo "install-deps: installing ${missing[*]}"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

# Another apt run (an unattended install, a parallel job) holds the lock: wait for it rather
# than failing or racing it.
wait_for_apt() {
    local waited=0
    command -v fuser >/dev/null || return 0
    while fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
        >/dev/null 2>&1; do
        if [ $waited -eq 0 ]; then echo "install-deps: waiting for another apt run"; fi
        sleep 5
        waited=$((waited + 5))
        if [ $waited -ge 1800 ]; then
            echo "install-deps: apt is still locked after 30 minutes" >&2
            exit 1
        fi
    done
}

export DEBIAN_FRONTEND=noninteractive
wait_for_apt
"${sudo_cmd[@]}" dpkg --add-architecture i386
wait_for_apt
apt_options=(-q -o DPkg::Lock::Timeout=1800)
"${sudo_cmd[@]}" apt-get "${apt_options[@]}" update
wait_for_apt
"${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y "${packages[@]}"
echo "install-deps: done"
