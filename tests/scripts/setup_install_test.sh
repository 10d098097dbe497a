#!/usr/bin/env bash
# scripts/setup's install path, run against stand-ins for dpkg-query, apt-get, sudo, id and systemctl on PATH,
# so that nothing is installed: the exit status and message with and without the machine's own service
# policy file, when apt fails, and which packages each of `run` and `test` asks for.
#
#   setup_install_test.sh [path/to/scripts/setup]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
setup=${1:-"$here/../../scripts/setup"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# The stand-ins. dpkg-query says that the packages named in STANDIN_MISSING ("all" for every one) are not
# installed; apt-get writes its arguments to calls.log and whether the policy file was there, and fails
# with a few lines of output when STANDIN_APT_FAIL names its sub-command.
bin="$work/bin"
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'STANDIN'
#!/usr/bin/env bash
package=${!#}
if [[ $STANDIN_MISSING == all || " $STANDIN_MISSING " == *" $package "* ]]; then
    echo "dpkg-query: no packages found matching $package" >&2
    exit 1
fi
printf 'install ok installed'
STANDIN
cat >"$bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
policy_state=absent
[[ -e $QUILLFORGE_POLICY_RC ]] && policy_state=present
echo "apt-get $* (policy $policy_state)" >>"$STANDIN_LOG"
if [[ ${STANDIN_APT_FAIL:-} == "$1" ]]; then
    echo "Reading package lists..."
    echo "E: Unable to locate package no-such-package"
    exit 100
fi
echo "Setting up $1..."
STANDIN
cat >"$bin/sudo" <<'STANDIN'
#!/usr/bin/env bash
echo "sudo $1" >>"$STANDIN_LOG"
exec "$@"
STANDIN
cat >"$bin/id" <<'STANDIN'
#!/usr/bin/env bash
echo 1000
STANDIN
cat >"$bin/systemctl" <<'STANDIN'
#!/usr/bin/env bash
echo "systemctl $*" >>"$STANDIN_LOG"
STANDIN
chmod +x "$bin"/*

# Runs setup with the stand-ins: sets status, out (standard output and error) and calls (the stand-ins' log).
run_setup() {
    local log="$work/$case_name.calls"
    : >"$log"
    status=0
    out=$(PATH="$bin:$PATH" STANDIN_LOG="$log" QUILLFORGE_POLICY_RC="$policy" bash "$setup" "$@" 2>&1) || status=$?
    calls=$(cat "$log")
}

# name | existing policy file | missing packages | apt sub-command that fails | expected status
cases=(
    "policy made by setup|no|xauth mariadb-server apache2||0"
    "policy the machine has|yes|xauth mariadb-server apache2||0"
    "nothing missing|no|||0"
    "install fails|no|xauth mariadb-server apache2|install|1"
    "update fails|yes|xauth mariadb-server apache2|update|1"
)
for row in "${cases[@]}"; do
    IFS='|' read -r case_name existing missing apt_fail expected <<<"$row"
    policy="$work/policy-rc.d"
    rm -f "$policy"
    [[ $existing == yes ]] && printf '#!/bin/sh\nexit 101\n# the machine'"'"'s own\n' >"$policy"
    STANDIN_MISSING=$missing STANDIN_APT_FAIL=$apt_fail run_setup test

    [[ $status == "$expected" ]] || fail "exit status $status, expected $expected; output:"$'\n'"$out"
    if [[ $existing == yes ]]; then
        grep -q "the machine's own" "$policy" 2>/dev/null || fail "the machine's own policy file was changed or removed"
    else
        [[ ! -e $policy ]] || fail "the policy file that setup made is left behind"
    fi
    if [[ -z $missing ]]; then
        [[ -z $out && -z $calls ]] || fail "with nothing missing setup said or ran something: $out $calls"
        continue
    fi
    grep -q "^apt-get update.*(policy present)" <<<"$calls" || fail "apt-get update did not run under the policy: $calls"
    grep -q "^sudo apt-get" <<<"$calls" || fail "apt-get was not run through sudo for a user who is not root"
    if [[ $expected == 0 ]]; then
        grep -q "^apt-get install -y -qq --no-install-recommends xauth mariadb-server (policy present)" <<<"$calls" ||
            fail "the missing package was not installed under the policy: $calls"
        grep -q "Setting up" <<<"$out" && fail "apt's output shown although it succeeded"
        grep -q "^Installed: xauth mariadb-server$" <<<"$out" || fail "no word of what was installed: $out"
        grep -q "^systemctl disable apache2 mariadb" <<<"$calls" || fail "the services it brought were not disabled"
    else
        grep -q "apt-get $apt_fail failed (exit status 100)" <<<"$out" || fail "no message naming apt's failure: $out"
        grep -q "E: Unable to locate package no-such-package" <<<"$out" || fail "apt's last lines not shown: $out"
        grep -q "the packages were not installed: xauth mariadb-server" <<<"$out" || fail "the message does not name the packages"
    fi
done

# Each command asks for its own list: `run` for nothing only the tests need, `test` for all of `run`'s too.
case_name="run and test lists"
policy="$work/policy-rc.d"
rm -f "$policy"
STANDIN_MISSING=all run_setup run
run_list=$(sed -n 's/^apt-get install -y -qq --no-install-recommends \(.*\) (policy present)$/\1/p' <<<"$calls")
STANDIN_MISSING=all run_setup test
test_list=$(sed -n 's/^apt-get install -y -qq --no-install-recommends \(.*\) (policy present)$/\1/p' <<<"$calls")
for package in qt6-webengine-dev libcurl4-openssl-dev xvfb; do
    [[ " $run_list " == *" $package "* ]] || fail "run does not install $package: $run_list"
done
for package in wine mariadb-server wordpress clang googletest gnome-keyring shellcheck; do
    [[ " $run_list " == *" $package "* ]] && fail "run installs $package, which only the tests need"
    [[ " $test_list " == *" $package "* ]] || fail "test does not install $package"
done
for package in $run_list; do
    [[ " $test_list " == *" $package "* ]] || fail "test does not install $package, which run installs"
done
case_name="usage"
STANDIN_MISSING=all run_setup tests
[[ $status == 2 && $out == *"usage: scripts/setup [run|package|test]"* && -z $calls ]] ||
    fail "an unknown list was not refused: $status $out"

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "scripts/setup: all cases passed"
