#!/usr/bin/env bash
# The manual page renders without a single groff warning, names the version the build
# has, and it and the README document every key the settings reader knows.
# Usage: manual_lint.sh SOURCE_DIR
set -u
source_dir=${1:?usage: manual_lint.sh SOURCE_DIR}
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v groff >/dev/null || fail "groff is not installed"

warnings=$(groff -ww -man -z "$source_dir/morvex.1" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warnings on morvex.1:"$'\n'"$warnings"

version=$(sed -n 's/^project(morvex VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
grep -q "^\.TH MORVEX 1 .* \"MORVEX $version\"" "$source_dir/morvex.1" ||
    fail "morvex.1's title line does not name version $version (CMakeLists.txt)"

keys=$(sed -n 's/^ *{"\([a-z_]*\)", parse_[a-z_]*},$/\1/p' "$source_dir/model/settings.cpp")
[ -n "$keys" ] || fail "no settings keys found in model/settings.cpp"
for key in $keys; do
    grep -q "^\.BI \"$key = \"" "$source_dir/morvex.1" || fail "morvex.1 does not document the setting $key"
    grep -q "\`$key\`" "$source_dir/README.md" || fail "README.md does not document the setting $key"
done
echo "ok: morvex.1 is clean and documents $(echo $keys | wc -w) settings"
