# What every script does with its arguments before any work, sourced by each of them after it
# sets `synopsis` to its command line: -h or --help prints the usage, which is that synopsis and
# the comment that opens the script, and ends with status 0; an argument that the script does not
# know (badUsage) prints the usage on the error output and ends with status 2. The script's path
# is $0 as it was started, so all of this comes before the script changes its directory.

usage() {
  echo "usage: $synopsis"
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
}

# answerHelp "$@": ends the script with its usage where any argument asks for it.
answerHelp() {
  local argument
  for argument; do
    case $argument in
    -h | --help)
      usage
      exit 0
      ;;
    esac
  done
}

# badUsage ARGUMENT: ends the script because of an argument that it does not take.
badUsage() {
  echo "${synopsis%% *}: unknown argument: $1" >&2
  usage >&2
  exit 2
}
