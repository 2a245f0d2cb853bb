#!/usr/bin/env bash
# The set-up on a machine without network: scripts/setup, with every Debian package already in place, goes on
# past what npm cannot fetch, says in one line each what it could not fetch, and ends with status 0 (scripts/run
# runs it under set -e). It runs from a scratch copy of the checkout's scripts, so the tests' MCP client and the
# servers' cache start missing, with npm's cache and home empty, in a network namespace of its own.
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

while read -r package; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    fail "$package is not installed: run scripts/setup first (this test must not install packages)"
done < <(grep -v '^\s*#' "$source_dir/scripts/packages.txt" | awk 'NF {print $1}')
command -v npm >/dev/null || fail "npm is needed (scripts/setup installs it)"

mkdir -p "$scratch/root/scripts" "$scratch/root/tests/connectors/mcpclient" "$scratch/home" "$scratch/npm-cache" \
  "$scratch/cache"
cp "$source_dir"/scripts/{setup,mcpclient,servers,servers.lock,packages.txt} "$scratch/root/scripts/"
cp "$source_dir"/tests/connectors/mcpclient/package{,-lock}.json "$scratch/root/tests/connectors/mcpclient/"

# No network: a namespace of its own (as root, or as a user mapped to root where user namespaces are allowed).
isolate=(unshare -n)
[ "$(id -u)" -eq 0 ] || isolate=(unshare -rn)
"${isolate[@]}" true || fail "cannot make a network namespace (${isolate[*]})"

output=$("${isolate[@]}" env HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache" npm_config_cache="$scratch/npm-cache" \
  npm_config_userconfig="$scratch/home/.npmrc" "$scratch/root/scripts/setup" 2>&1)
status=$?
echo "$output"
[ "$status" -eq 0 ] || fail "scripts/setup ended with status $status"
[ -d "$scratch/root/tests/connectors/mcpclient/node_modules/@modelcontextprotocol/sdk" ] &&
  fail "the MCP client was fetched: the namespace has network"

# One line for the MCP client, with npm's cause, and one for the servers: nothing else, nothing missing.
client=$(grep -c "^setup: the tests' MCP client (npm ci in tests/connectors/mcpclient) could not be fetched: .*(the MCP tests will fail)$" <<<"$output")
[ "$client" -eq 1 ] || fail "no single line says the tests' MCP client could not be fetched and why"
servers=$(grep -c "^servers: .* could not be fetched (no network or no registry): the local servers are not built$" <<<"$output")
[ "$servers" -eq 1 ] || fail "no single line says the servers' packages could not be fetched"
[ "$(wc -l <<<"$output")" -eq 2 ] || fail "scripts/setup said more than the two lines"
echo "PASS"
