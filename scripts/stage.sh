# Sourced by the build and test scripts: `stage NAME COMMAND...` runs a command and, when
# PELLA_STAGE_TIMES names a file, adds a line with the stage's name and its seconds to it.
stage_record() {
  [ -n "${PELLA_STAGE_TIMES:-}" ] && printf '%-12s %6s\n' "$1" "$2" >>"$PELLA_STAGE_TIMES"
  return 0
}
stage() {
  local name=$1 started=$SECONDS status=0
  shift
  "$@" || status=$?
  stage_record "$name" $((SECONDS - started))
  return "$status"
}
