# Sourced by the package tests: a scratch directory that is removed however the test ends, `fail`,
# and `buildPackage`, which has cpack build one package into $scratch/package.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "$(basename "$0" .sh): $*" >&2
  exit 1
}

#   buildPackage CPACK GENERATOR BUILD_DIRECTORY
buildPackage() {
  if ! "$1" -G "$2" -B "$scratch/package" --config "$3/CPackConfig.cmake" \
    >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack failed"
  fi
}
