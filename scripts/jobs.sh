# Sourced by the scripts that build: $jobs, how many compilations (and
# tests) run at once, from JOBS (default: the number of processors), so
# that a shared machine can ask for fewer.
jobs=${JOBS:-$(nproc)}
case $jobs in
  '' | *[!0-9]* | 0)
    echo "JOBS must be a whole number from 1 up, not \"$jobs\"" >&2
    exit 1
    ;;
esac
