#!/usr/bin/env bash
# Builds the Windows .zip from a cross-windows build tree, unpacks it into a temporary directory,
# checks what it holds and runs the unpacked monotonic.exe under the emulator on a shipped test
# case from inside the unpacked folder, as its README.txt tells users to.
#
#   zip_package_test.sh CPACK BUILD_DIRECTORY DATA_DIRECTORY EMULATOR...
set -euo pipefail
cpack=$1
build=$2
builtData=$3
shift 3

# shellcheck source=support/package.sh
source "$(dirname "$0")/support/package.sh"
buildPackage "$cpack" ZIP "$build"
packages=("$scratch"/package/monotonic-*-windows-x86_64.zip)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "expected one monotonic-*.zip"
unzip -q "${packages[0]}" -d "$scratch/root"
folders=("$scratch"/root/*)
[ ${#folders[@]} -eq 1 ] && [ -d "${folders[0]}" ] || fail "expected one folder in the .zip"
root=${folders[0]}

# Everything outside the data set, exactly.
actual=$(cd "$root" && find . -type f ! -path './input/*' | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = $'README.txt\nmonotonic.exe' ] || fail $'unexpected files:\n'"$actual"
# Every line of README.txt ends in CR LF.
[ "$(grep -c $'\r$' "$root/README.txt")" -eq "$(wc -l <"$root/README.txt")" ] ||
  fail "README.txt has line ends without CR"
# No DLL beyond those that every Windows has: the C++ runtime is linked in.
x86_64-w64-mingw32-objdump -p "$root/monotonic.exe" | sed -n 's/^\tDLL Name: //p' | LC_ALL=C sort -f >"$scratch/dlls"
printf 'KERNEL32.dll\nmsvcrt.dll\n' | cmp -s - "$scratch/dlls" || {
  cat "$scratch/dlls" >&2
  fail "monotonic.exe needs other DLLs"
}

# One manifest, the program's own, which gives it UTF-8 as its code page: stripping must keep it,
# and no manifest of the toolchain's may sit beside it.
x86_64-w64-mingw32-windres -i "$root/monotonic.exe" -O rc >"$scratch/resources" ||
  fail "monotonic.exe holds no resources, so no manifest"
[ "$(grep -c 'RT_MANIFEST' "$scratch/resources")" -eq 1 ] || fail "expected one manifest"
grep -qF '>UTF-8</activeCodePage>' "$scratch/resources" || fail "the manifest lacks UTF-8"

# The data set, exactly as the build assembled it, and the table that documents it.
diff -r -x README.md "$builtData" "$root/input" >&2 || fail "the shipped data set differs"
cmp "$(dirname "$0")/../input/README.md" "$root/input/README.md" || fail "input/README.md differs"

cd "$root"
"$@" ./monotonic.exe a2 </dev/null >"$scratch/output" || fail "the program failed"
printf '"input/a2.txt" loaded.\r\n%s\r\n\r\n' \
  'Yes, the entire series is monotonically increasing. ( Your input was: [1, 5, 9] )' \
  >"$scratch/expected"
cmp "$scratch/expected" "$scratch/output" >&2 || {
  od -c "$scratch/output" >&2
  fail "unexpected output"
}
