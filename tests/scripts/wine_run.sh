#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest: the cross build's emulator (see cmake/mingw-w64.cmake), for
# test discovery and for every test. Wine's own messages (its errors, or what WINEDEBUG asks for) and the
# program's standard error go to a log file of this run's own, wine-logs/<program>.<test>.log beside the
# prefix, shown when the run fails; the standard output passes through.
#
# The program runs without address space randomisation. Debian's wine64 has no preloader to reserve Wine's
# fixed addresses before Linux lays out the process, and Linux places the loader's heap (brk) anywhere in the
# 1 GiB above the loader (0x7d000000): now and then the heap covers the page that Wine maps at 0x7ffe0000 for
# every process, and the program ends before its first line ("failed to map the shared user data: c0000018",
# exit status 1). Without randomisation the heap starts right after the loader, tens of megabytes below.
#
# A program that printed nothing at all and ended in failure never started: it is started once more, and the
# restart is recorded in wine-logs/restarted.txt (which scripts/test shows). A program that printed anything
# is never run again.
#
#   wine_run.sh PREFIX PROGRAM.exe [ARGUMENT...]
set -uo pipefail
export WINEPREFIX=$1
shift
program=$1
logs="$(dirname "$WINEPREFIX")/wine-logs"
mkdir -p "$logs"
name=$(basename "$program" .exe)
for argument in "$@"; do
    case $argument in
    --gtest_filter=*) name="$name.${argument#--gtest_filter=}" ;;
    --gtest_list_tests) name="$name.list" ;;
    esac
done
name=${name//[^A-Za-z0-9._-]/_}
log="$logs/$name.log"
output="$logs/$name.out"
export WINEDEBUG=${WINEDEBUG:-err+all,fixme-all}

# Where the system refuses to turn randomisation off (some container profiles do), the program runs as it is,
# and a start that fails for it is the one started once more.
fixed_addresses=(setarch "$(uname -m)" --addr-no-randomize)
if ! "${fixed_addresses[@]}" true 2>/dev/null; then
    fixed_addresses=()
fi

# The program once; its standard output is kept in $output too.
run() {
    "${fixed_addresses[@]}" wine "$@" 2>"$log" | tee "$output"
    return "${PIPESTATUS[0]}"
}

run "$@"
status=$?
if [[ $status -ne 0 && ! -s $output ]]; then
    echo "$name: never started (exit status $status, no output; Wine's last message: $(tail -n 1 "$log"))" \
        >>"$logs/restarted.txt"
    mv "$log" "$log.first"
    run "$@"
    status=$?
    echo "wine_run.sh: $program never started the first time (Wine's messages: $log.first); started once more" >&2
fi
if [[ $status -ne 0 ]]; then
    echo "wine_run.sh: $program ended with exit status $status; Wine's messages and the standard error ($log):" >&2
    cat "$log" >&2
fi
rm -f "$output"
exit "$status"
