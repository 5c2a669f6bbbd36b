#!/usr/bin/env bash
# Builds the two .debs from a build tree, holds them to lintian, unpacks them into a temporary
# directory (they are never installed into the system), checks what each holds and runs the
# unpacked program from inside share/monotonic, as the manual tells users to: on a small test case
# with the program's package alone, and on a stress series once the data package is beside it.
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
# onePackage FILE...: FILE, the one file that a pattern matched.
onePackage() {
  if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "expected one $(basename "$1")"; fi
  echo "$1"
}
program=$(onePackage "$scratch"/package/monotonic_"$version"_*.deb)
data=$(onePackage "$scratch"/package/monotonic-data_"$version"_all.deb)
[ "$(find "$scratch/package" -maxdepth 1 -name '*.deb' | wc -l)" -eq 2 ] ||
  fail "expected two packages"

# field PACKAGE NAME: the control field NAME of PACKAGE.
field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$program" Package)" = monotonic ] || fail "wrong name of the program's package"
[ "$(field "$data" Package)" = monotonic-data ] || fail "wrong name of the data package"
for package in "$program" "$data"; do
  [ "$(field "$package" Version)" = "$version" ] || fail "$package: the version is not $version"
  [ "$(field "$package" Source)" = monotonic ] || fail "$package: the source is not monotonic"
done
[ "$(field "$data" Architecture)" = all ] || fail "the data package is not Architecture: all"
field "$program" Depends | grep -q 'libstdc++6' || fail "no dependency on libstdc++6"
[ "$(field "$program" Recommends)" = "monotonic-data (= $version)" ] ||
  fail "the program's package does not recommend monotonic-data (= $version)"
[ -z "$(field "$data" Depends)" ] || fail "the data package depends on something"

# Errors and warnings fail in every build. The hardening tags, which are information only, fail
# only the release package, in tools/reproducible: Debug and sanitizer builds go without the
# hardening flags.
if ! lintian --display-info --pedantic --fail-on error,warning "$program" "$data" \
  >"$scratch/lintian.log" 2>&1; then
  cat "$scratch/lintian.log" >&2
  fail "lintian reports errors or warnings"
fi

# contents PACKAGE: the files of PACKAGE, outside the data set.
contents() {
  dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | grep -v '^\./usr/share/monotonic/input/' |
    sed 's|^\./||' | LC_ALL=C sort
}
expected='usr/bin/monotonic
usr/share/doc/monotonic/README.md.gz
usr/share/doc/monotonic/changelog.gz
usr/share/doc/monotonic/copyright
usr/share/lintian/overrides/monotonic
usr/share/man/man1/monotonic.1.gz'
actual=$(contents "$program")
[ "$actual" = "$expected" ] || fail $'unexpected files in the program\'s package:\n'"$actual"
expected='usr/share/doc/monotonic-data/changelog.gz
usr/share/doc/monotonic-data/copyright
usr/share/lintian/overrides/monotonic-data'
actual=$(contents "$data")
[ "$actual" = "$expected" ] || fail $'unexpected files in the data package:\n'"$actual"
# series PACKAGE: the names of the series files that PACKAGE ships.
series() {
  dpkg-deb --fsys-tarfile "$1" | tar -t | sed -n 's|^\./usr/share/monotonic/input/\(.\)|\1|p' |
    LC_ALL=C sort | tr '\n' ' '
}
stressFiles='stress-test-1m-false.txt stress-test-1m-true.txt stress-test-false.txt '
stressFiles+='stress-test-true.txt '
[ "$(series "$data")" = "$stressFiles" ] ||
  fail "the data package holds other series than the stress files: $(series "$data")"
if series "$program" | grep -q stress; then fail "the program's package holds stress files"; fi

# judge NAME VERDICT: runs the unpacked program on the shipped test case NAME and compares what it
# prints, up to the length of the loaded line and VERDICT, with them.
judge() {
  (cd "$root/usr/share/monotonic" && "$root/usr/bin/monotonic" "$1" </dev/null) \
    >"$scratch/output" || fail "the program failed on $1"
  printf '"input/%s.txt" loaded.\n%s' "$1" "$2" >"$scratch/expected"
  head -c "$(stat -c %s "$scratch/expected")" "$scratch/output" | cmp "$scratch/expected" - >&2 || {
    cat "$scratch/output" >&2
    fail "unexpected output for $1"
  }
}

root=$scratch/root
dpkg-deb -x "$program" "$root"
manual=$root/usr/share/man/man1/monotonic.1.gz
gzip -t "$manual" || fail "the manual page is no gzip file"
zcat "$manual" | head -n 1 | grep -qF "\"monotonic $version\"" ||
  fail "the manual page does not name version $version"
# The program's package alone judges the small test cases.
judge a2 $'Yes, the entire series is monotonically increasing. ( Your input was: [1, 5, 9] )\n\n'

dpkg-deb -x "$data" "$root"
for name in monotonic monotonic-data; do
  doc=$root/usr/share/doc/$name
  zcat "$doc/changelog.gz" | head -n 1 | grep -q "^monotonic ($version) " ||
    fail "$name: the changelog's latest entry is not version $version"
  grep -q '^License: Expat$' "$doc/copyright" || fail "$name: the copyright file names no licence"
done
judge stress-test-1m-true 'Yes, the entire series is monotonically increasing.'
# Together they ship the data set exactly as the build assembled it, generated stress files
# included.
diff -r "$builtData" "$root/usr/share/monotonic/input" >&2 ||
  fail "the shipped data set differs from the built one"
