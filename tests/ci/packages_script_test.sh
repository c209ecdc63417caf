#!/usr/bin/env bash
# .ci/packages.sh on a machine where one package is missing, with dpkg-query, id,
# apt-get and sudo played by fakes on a PATH of their own: nothing is installed
# when all is there; root runs apt-get, a user sudo apt-get, and a user without sudo
# gets the exact command. Nothing real is installed or removed.
# Usage: packages_script_test.sh SOURCE_DIR
set -u
# The script is under test here, so the switch that skips its checks must not reach it.
unset MORVEX_SKIP_PACKAGES
script=$(realpath "${1:?usage: packages_script_test.sh SOURCE_DIR}/.ci/packages.sh")
fake=$(mktemp -d "${TMPDIR:-/tmp}/morvex-packages.XXXXXX")
trap 'rm -rf "$fake"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$fake/bin"
for tool in env bash; do ln -s "$(command -v $tool)" "$fake/bin/$tool"; done
# dpkg-query answers for every package it is asked about except those in $fake/removed,
# as the real one does: a line for each known package, nothing for an unknown one.
cat >"$fake/bin/dpkg-query" <<FAKE
#!$(command -v bash)
for arg in "\$@"; do
    case \$arg in -*) continue ;; esac
    if [[ " \$(<"$fake/removed") " == *" \$arg "* ]]; then echo "\$arg not-installed"; else echo "\$arg:amd64 installed"; fi
done
FAKE
printf '#!%s\necho "${FAKE_UID:-1000}"\n' "$(command -v bash)" >"$fake/bin/id"
printf '#!%s\necho "apt-get $*" >>"%s/log"\n' "$(command -v bash)" "$fake" >"$fake/bin/apt-get"
printf '#!%s\necho "sudo" >>"%s/log"; exec "$@"\n' "$(command -v bash)" "$fake" >"$fake/bin/sudo"
chmod +x "$fake/bin/"*

# run ACTION SET [no-sudo]: runs the script on the fake PATH; leaves $status, $out, $log.
run() {
    local path=$fake/bin
    rm -f "$fake/log"
    if [ "${3:-}" = no-sudo ]; then
        mkdir -p "$fake/nosudo"
        for tool in env bash dpkg-query id apt-get; do ln -sf "$fake/bin/$tool" "$fake/nosudo/$tool"; done
        path=$fake/nosudo
    fi
    out=$(PATH=$path "$script" "$1" "$2" 2>&1)
    status=$?
    log=$(cat "$fake/log" 2>/dev/null)
}

: >"$fake/removed"
run install test
[ "$status" = 0 ] && [ -z "$log" ] || fail "all installed: status $status, ran '$log'"

echo groff >"$fake/removed"
run check test
[ "$status" = 1 ] || fail "check with groff missing: status $status"
[[ $out == *"sudo apt-get install -y --no-install-recommends groff"* ]] || fail "check does not give the command: $out"
run check build
[ "$status" = 0 ] || fail "groff is not a build package, yet check build says: $out"

FAKE_UID=0 run install test
[ "$status" = 0 ] || fail "root install: status $status: $out"
[ "$log" = $'apt-get update -qq\napt-get install -y -qq --no-install-recommends groff' ] || fail "root ran: $log"

FAKE_UID=1000 run install test
[ "$status" = 0 ] || fail "sudo install: status $status: $out"
[[ $log == sudo*"apt-get install -y -qq --no-install-recommends groff" ]] || fail "a user ran: $log"

FAKE_UID=1000 run install test no-sudo
[ "$status" = 1 ] && [ -z "$log" ] || fail "without sudo: status $status, ran '$log'"
[[ $out == *"as root, run: apt-get install -y --no-install-recommends groff"* ]] || fail "without sudo: $out"

# The README's one-line install names the same packages as the script.
readme=$(sed -n 's/^sudo apt-get install -y //p' "$(dirname "$script")/../README.md")
[ "$readme" = "$("$script" list test)" ] || fail "README's apt-get line differs from .ci/packages.sh list test: $readme"

run install nonsense
[ "$status" = 2 ] || fail "an unknown set: status $status"
echo "ok"
