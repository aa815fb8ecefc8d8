#!/bin/sh
# Installs the Debian packages Tessik needs that are not installed yet.
#   scripts/install-deps.sh run    what building and running the demo needs
#   scripts/install-deps.sh test   that, plus what the test suite needs
#   scripts/install-deps.sh arm64  what the 64-bit ARM cross build and its
#                                  tests under qemu need (the arm64
#                                  architecture is added to dpkg if missing)
#   scripts/install-deps.sh web    what the WebAssembly build and its tests
#                                  under node and in Chromium need
#   scripts/install-deps.sh deb    what building the Debian package needs
set -eu

run_packages="cmake make g++ pkg-config libsdl2-dev libpng-dev libcli11-dev nlohmann-json3-dev"
# dpkg-shlibdeps finds the libraries the programs need; CPack asks file which
# files are programs.
deb_packages="$run_packages dpkg-dev file"
# The package's test validates what it installs and checks the package.
test_packages="$deb_packages googletest libgtest-dev libbenchmark-dev python3 \
xvfb xauth xdotool x11-utils imagemagick libx11-dev \
openbox icewm wmctrl sway grim xwayland mutter dbus-daemon python3-dbus \
desktop-file-utils appstream man-db groff-base lintian"
# The native frame tool is built too, to compare its frames with ARM's.
arm64_packages="$run_packages g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libpng-dev:arm64"
# Emscripten brings node; GoogleTest is built from the sources of Debian's
# googletest package; the page's tests drive Chromium from Python.
web_packages="$run_packages emscripten googletest chromium python3"

case "${1:-run}" in
    run) wanted=$run_packages ;;
    test) wanted=$test_packages ;;
    arm64) wanted=$arm64_packages ;;
    web) wanted=$web_packages ;;
    deb) wanted=$deb_packages ;;
    *) echo "usage: $0 run|test|arm64|web|deb" >&2; exit 2 ;;
esac

missing=""
for package in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "tessik: these packages are missing and there is no sudo to install them:$missing" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
case "$missing" in
    *:arm64*)
        if ! dpkg --print-foreign-architectures | grep -qx arm64; then
            echo "tessik: adding the arm64 architecture to dpkg"
            $as_root dpkg --add-architecture arm64
        fi ;;
esac
echo "tessik: installing$missing"
# Standard input stays unread: it may hold the keys meant for the demo.
$as_root apt-get update -qq </dev/null
# shellcheck disable=SC2086
$as_root apt-get install -y -qq --no-install-recommends $missing </dev/null
