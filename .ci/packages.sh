#!/usr/bin/env bash
# The Debian packages MORVEX needs, in one place, for the Makefile and CI.
#
#   .ci/packages.sh list  SET     print the packages of SET
#   .ci/packages.sh check SET     exit 0 when all are installed, else name the missing
#                                 ones and the command that installs them, exit 1
#   .ci/packages.sh install SET   install the missing ones: apt-get as root, sudo
#                                 apt-get otherwise; without sudo, print the exact
#                                 command and exit 1
#
# SET is build (configure and build the program and its tests), test (build, plus
# what the tests run: tmux, the outside readers, groff) or ci (test, plus clang for
# the fuzzers and clang-tidy). Without dpkg-query (not Debian) nothing is checked.
# MORVEX_SKIP_PACKAGES=1 skips every check, for machines set up by other means.
set -uo pipefail

build_packages=(g++ make cmake pkg-config libncurses-dev libgtest-dev libbenchmark-dev libansilove-dev zlib1g-dev)
test_packages=(tmux python3 python3-pyte python3-pil ansilove imagemagick groff locales)
ci_packages=(clang libclang-rt-14-dev clang-tidy-14)

usage() {
    echo "usage: $0 list|check|install build|test|ci" >&2
    exit 2
}

packages_of() {
    case $1 in
        build) echo "${build_packages[@]}" ;;
        test) echo "${build_packages[@]}" "${test_packages[@]}" ;;
        ci) echo "${build_packages[@]}" "${test_packages[@]}" "${ci_packages[@]}" ;;
        *) usage ;;
    esac
}

# The packages of the set that dpkg does not have installed, one query for all.
missing_of() {
    local wanted installed p
    read -ra wanted <<<"$(packages_of "$1")"
    installed=" $(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null |
        while read -r name status; do [ "$status" = installed ] && printf '%s ' "${name%%:*}"; done) "
    for p in "${wanted[@]}"; do
        [[ $installed == *" $p "* ]] || printf '%s ' "$p"
    done
}

[ $# -eq 2 ] || usage
action=$1 set=$2
packages_of "$set" >/dev/null
if [ "$action" = list ]; then
    packages_of "$set"
    exit 0
fi
[ "$action" = check ] || [ "$action" = install ] || usage
[ "${MORVEX_SKIP_PACKAGES:-}" = 1 ] && exit 0
if ! command -v dpkg-query >/dev/null; then
    echo "packages.sh: no dpkg-query, so the packages are not checked; MORVEX needs: $(packages_of "$set")" >&2
    exit 0
fi

read -ra missing <<<"$(missing_of "$set")"
[ ${#missing[@]} -eq 0 ] && exit 0
command="apt-get install -y --no-install-recommends ${missing[*]}"
echo "packages.sh: missing Debian packages: ${missing[*]}" >&2
if [ "$action" = check ]; then
    echo "packages.sh: install them with: sudo $command" >&2
    exit 1
fi

if [ "$(id -u)" = 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "packages.sh: not root and no sudo; as root, run: $command" >&2
    exit 1
fi
echo "packages.sh: ${as_root[*]:+${as_root[*]} }apt-get update && ${as_root[*]:+${as_root[*]} }$command" >&2
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq || exit 1
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
    exit 1
