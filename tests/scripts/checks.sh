# The checks the test scripts share, sourced by them: each failed check is told on
# standard error and counted, and finish_checks ends the script by the count.
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

expect_equal() {  # what, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected
$2
got
$3"
}

expect_contains() {  # what, text, expected piece
  [[ "$2" == *"$3"* ]] || fail "$1: no \"$3\" in: $2"
}

expect_lacks() {  # what, text, piece that must not be there
  [[ "$2" != *"$3"* ]] || fail "$1: \"$3\" in: $2"
}

finish_checks() {  # what passed
  [ "$failures" -eq 0 ] && echo "all $1 passed"
  exit $((failures > 0))
}
