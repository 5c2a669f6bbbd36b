#!/usr/bin/env bash
# Builds the .deb from a build tree, holds it to lintian, unpacks it into a temporary directory
# (it is never installed into the system), checks what it holds and runs the unpacked program on
# a shipped test case from inside share/monotonic, as the manual tells users to.
#
#   package_test.sh CPACK BUILD_DIRECTORY DATA_DIRECTORY VERSION
set -euo pipefail
cpack=$1
build=$2
builtData=$3
version=$4

# shellcheck source=support/package.sh
source "$(dirname "$0")/support/package.sh"
buildPackage "$cpack" DEB "$build"
packages=("$scratch"/package/monotonic_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "expected one monotonic_*.deb"
package=${packages[0]}

[ "$(dpkg-deb -f "$package" Package)" = monotonic ] || fail "wrong package name"
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "the version is not $version"
dpkg-deb -f "$package" Depends | grep -q 'libstdc++6' || fail "no dependency on libstdc++6"

# Errors and warnings fail in every build. The hardening tags, which are information only, fail
# only the release package, in tools/reproducible: Debug and sanitizer builds go without the
# hardening flags.
if ! lintian --display-info --pedantic --fail-on error,warning "$package" >"$scratch/lintian.log" \
  2>&1; then
  cat "$scratch/lintian.log" >&2
  fail "lintian reports errors or warnings"
fi

root=$scratch/root
dpkg-deb -x "$package" "$root"

# Everything outside the data set, exactly.
expected='usr/bin/monotonic
usr/share/doc/monotonic/README.md.gz
usr/share/doc/monotonic/changelog.gz
usr/share/doc/monotonic/copyright
usr/share/lintian/overrides/monotonic
usr/share/man/man1/monotonic.1.gz'
actual=$(cd "$root" && find . -type f ! -path './usr/share/monotonic/input/*' | sed 's|^\./||' |
  LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail $'unexpected files:\n'"$actual"
manual=$root/usr/share/man/man1/monotonic.1.gz
gzip -t "$manual" || fail "the manual page is no gzip file"
zcat "$manual" | head -n 1 | grep -qF "\"monotonic $version\"" ||
  fail "the manual page does not name version $version"
doc=$root/usr/share/doc/monotonic
zcat "$doc/changelog.gz" | head -n 1 | grep -q "^monotonic ($version) " ||
  fail "the changelog's latest entry is not version $version"
grep -q '^License: Expat$' "$doc/copyright" || fail "the copyright file names no licence"

# The data set, exactly as the build assembled it, generated stress files included.
data=$root/usr/share/monotonic/input
for name in formatted flat a2 stress-test-true stress-test-false stress-test-1m-true \
  stress-test-1m-false; do
  [ -s "$data/$name.txt" ] || fail "input/$name.txt is missing or empty"
done
diff -r "$builtData" "$data" >&2 || fail "the shipped data set differs from the built one"

cd "$root/usr/share/monotonic"
"$root/usr/bin/monotonic" a2 </dev/null >"$scratch/output" || fail "the program failed"
printf '"input/a2.txt" loaded.\n%s\n\n' \
  'Yes, the entire series is monotonically increasing. ( Your input was: [1, 5, 9] )' \
  >"$scratch/expected"
cmp "$scratch/expected" "$scratch/output" >&2 || {
  cat "$scratch/output" >&2
  fail "unexpected output"
}
