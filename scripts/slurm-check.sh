#!/usr/bin/env bash
# Runs production jobs on a one-machine Slurm cluster for real: configures and starts munged,
# slurmctld and slurmd on localhost in a temporary folder (no systemd; they are stopped by their
# process ids at the end, whatever happened), submits the example job for 12 regions as one job
# array through packaging/slurm/qorv-submit, plus a job that fails (exit 1) and one that cannot
# start (exit 2), waits, and checks every output folder, log and exit code. It also runs the
# same 12 jobs one after another without Slurm and prints both times.
#   scripts/slurm-check.sh [BUILD_DIR]     (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$(cd "${1:-build}" 2>/dev/null && pwd) || build=$repo/${1:-build}

scripts/install-missing.sh slurm-wlm munge
[[ -f $build/build.ninja ]] || scripts/setup.sh qorvprod darerur
cmake --build "$build" --target qorvprod darerur >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/qorv-slurm-check.XXXXXX")
chmod 0755 "$work"
pids=()
waiter=
stop_daemons() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
    pids=()
}
cleanup() {
    [[ -z $waiter ]] || kill "$waiter" 2>/dev/null || true
    stop_daemons
    if [[ -n ${QORV_KEEP_CHECK:-} ]]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
now() { date +%s.%N; }
# Long waits run in the background, so that a signal stops the daemons at once.
waiting() {
    "$@" &
    waiter=$!
    wait $waiter
}
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# Ports of our own, so that a cluster already on this machine is not disturbed.
free_port() {
    local port
    for port in $(seq "$1" $(($1 + 200))); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
    done
    return 1
}
ctld_port=$(free_port 26817)
slurmd_port=$(free_port $((ctld_port + 1)))
node=$(hostname -s)
user=$(id -un)
mkdir -p "$work"/{munge,state,spool,log,jobs,out,submit}
chmod 0700 "$work/munge"

mungekey -c -k "$work/munge/munge.key" 2>/dev/null ||
    dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 0400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
munged -F --force --socket="$socket" --key-file="$work/munge/munge.key" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/log/munged.log" \
    --seed-file="$work/munge/munged.seed" >"$work/log/munged.out" 2>&1 &
pids+=($!)

cores=$(nproc)
cat >"$work/slurm.conf" <<CONF
ClusterName=qorvcheck
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$user
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=600
SchedulerParameters=${QORV_SCHEDULER_PARAMETERS:-batch_sched_delay=0}
GresTypes=qorv
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cores Gres=qorv:1 State=UNKNOWN
PartitionName=check Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
echo "Name=qorv Count=1" >"$work/gres.conf"
export SLURM_CONF=$work/slurm.conf

for _ in $(seq 50); do [[ -S $socket ]] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" >"$work/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >"$work/log/slurmd.out" 2>&1 &
pids+=($!)
up=
for _ in $(seq 100); do
    if sinfo -h -N -o %T 2>/dev/null | grep -qE '^(idle|mixed|allocated)'; then up=1; break; fi
    sleep 0.2
done
if [[ -z $up ]]; then
    tail -n 20 "$work"/log/*.log >&2 || true
    echo "FAIL: the one-machine cluster did not come up" >&2
    exit 1
fi
pass "munged, slurmctld and slurmd up on $node"

# The jobs: the example job once per region, each with its own output folder and its region as
# the default; --set gives them all the year. Then one that fails and one that cannot start.
regions=(North South East West Central Coast Hills Lakes Plains Delta Islands Valley)
cp -r examples/*.qsy examples/data "$work/jobs/"
mkdir -p "$work/jobs/output"
for region in "${regions[@]}"; do
    lower=${region,,}
    mkdir -p "$work/out/$lower"
    sed -e "s|^\*Output Folder: output\.|*Output Folder: $work/out/$lower.|" \
        -e "s|^INSERT FILE='\([a-z]*\.qsy\)'|INSERT FILE='$work/jobs/\1'|" \
        -e "s/^\* @region|Sales region|North|/* @region|Sales region|$region|/" \
        examples/monthly.qpj >"$work/jobs/$lower.qpj"
done
mkdir -p "$work/failing/jobs" "$work/out/broken"
printf "ECHO 'this text never ends.\n" >"$work/failing/jobs/broken.qsy"
sed -e "s|^INSERT FILE='prep.qsy'.*|INSERT FILE='$work/failing/jobs/broken.qsy' SYNTAX=BATCH ERROR=STOP.\r|" \
    -e "/^INSERT FILE='tables.qsy'/d" \
    -e "s|^\*Output Folder: output\.|*Output Folder: $work/out/broken.|" \
    examples/monthly.qpj >"$work/failing/jobs/broken.qpj"
printf 'This is not a job file.\r\n' >"$work/failing/jobs/notajob.qpj"

export QORV_PROGRAM=$build/bin/qorvprod
export QORV_REGISTRY=$work/registry.reg
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
submit=packaging/slurm/qorv-submit

# The bad inputs first: each one clear line, status 2, and nothing submitted.
expect_refusal() {
    local what=$1 pattern=$2 out status=0
    shift 2
    out=$("$@" 2>&1) || status=$?
    if [[ $status == 2 && $(wc -l <<<"$out") == 1 && $out == *$pattern* ]]; then
        pass "refused: $what"
    else
        fail "$what: status $status, output: $out"
    fi
}
expect_refusal "a missing job file" "no such job file" $submit "$work/jobs/missing.qpj"
expect_refusal "a folder without job files" "no job files" $submit "$work/out"
expect_refusal "--set of an unknown symbol" "@month: not a macro symbol" \
    $submit --set @month=5 "$work/jobs"
# A PATH with every command the submitter needs, but no sbatch.
mkdir "$work/bin"
for tool in bash dirname basename find sort sed tr cut grep cat; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
expect_refusal "sbatch missing" "sbatch not found" env PATH="$work/bin" bash $submit "$work/jobs"
# A controller that does not answer: the same cluster at a port nobody listens on.
sed -e "s/^SlurmctldPort=.*/SlurmctldPort=$(free_port $((slurmd_port + 1)))/" \
    -e '$a MessageTimeout=2' "$SLURM_CONF" >"$work/down.conf"
expect_refusal "Slurm not running" "sbatch failed, nothing was submitted" \
    env SLURM_CONF="$work/down.conf" $submit "$work/jobs"
if [[ -z $(squeue -h -o %i) ]]; then pass "nothing was submitted by the refusals"; else fail "jobs were submitted"; fi

# The array of 12, one job per node at a time through the generic resource qorv:1.
cd "$work/submit"
start=$(now)
status=0
waiting "$repo/$submit" --gres --limit 4 --set @year=2027 --wait "$work/jobs" >"$work/array.txt" ||
    status=$?
array_end=$(now)
array_time=$(seconds "$start" "$array_end")
cat "$work/array.txt"
[[ $status == 0 ]] || fail "the array of 12 ended with status $status"
id=$(head -n 1 "$work/array.txt")
[[ $(grep -c $'\t0\tran without a message$' "$work/array.txt") == 12 ]] ||
    fail "not every job of the array reported status 0"
for region in "${regions[@]}"; do
    lower=${region,,}
    html=$work/out/$lower/$lower.htm
    if [[ -s $html ]] && grep -q "2027" "$html" && grep -q "$region" "$html" &&
        [[ -s $work/out/$lower/$lower.qvo && ! -e $work/out/$lower/qorvprod.log ]]; then
        :
    else
        fail "the output of $region ($html)"
    fi
done
for i in $(seq 0 11); do
    out=$work/submit/qorv-${id}_$i.out
    grep -q "^qorv-job: activity log $work/out/" "$out" && grep -qx 'qorv-job: exit status 0: ran without a message' "$out" ||
        fail "Slurm output $out"
done
((failures)) || pass "12 regions: every output folder holds its region's output of 2027, no log, status 0"

# A job that fails and one that cannot start, chained after the array (--dependency).
status=0
waiting "$repo/$submit" --gres --dependency "afterany:$id" --wait "$work/failing/jobs" \
    >"$work/failing.txt" || status=$?
cat "$work/failing.txt"
[[ $status == 1 ]] || fail "the failing jobs gave submit status $status, not 1"
grep -q $'broken.qpj\t1\tran, and reported a message' "$work/failing.txt" || fail "the failing job's line"
grep -q $'notajob.qpj\t2\tcould not start' "$work/failing.txt" || fail "the refused job's line"
[[ -s $work/out/broken/qorvprod.log ]] || fail "the failing job's activity log"
fid=$(head -n 1 "$work/failing.txt")
grep -q "^qorv-job: activity log $work/out/broken/qorvprod.log" "$work/submit/qorv-${fid}_0.out" ||
    fail "the failing job's Slurm output names its log"
exitcodes=$(for i in 0 1; do scontrol show job "${fid}_$i" | grep -o ' ExitCode=[0-9:]*'; done | tr -d ' ')
[[ $exitcodes == $'ExitCode=1:0\nExitCode=2:0' ]] || fail "Slurm's exit codes: $exitcodes"
((failures)) || pass "a failing job (1) and a refused one (2): lines, logs and Slurm exit codes"

# Without the generic resource, Slurm starts two jobs side by side on this node: the second
# waits for the first (--wait in the batch script) instead of being refused.
status=0
waiting "$repo/$submit" --wait "$work/jobs/north.qpj" "$work/jobs/south.qpj" >"$work/pair.txt" ||
    status=$?
if [[ $status == 0 && $(grep -c $'\t0\t' "$work/pair.txt") == 2 ]]; then
    pass "two jobs side by side without --gres: both ran, one after the other"
else
    fail "two jobs without --gres: $(cat "$work/pair.txt")"
fi

# The batch script on its own, as a user submits one job; sbatch --wait ends with the job's
# exit code.
status=0
waiting sbatch --wait --gres=qorv:1 -o "$work/submit/direct.out" "$repo/packaging/slurm/qorv-job.sbatch" \
    "$work/jobs/north.qpj" --set @region=Delta >/dev/null || status=$?
if [[ $status == 0 ]] && grep -q Delta "$work/out/north/north.htm" &&
    grep -qx 'qorv-job: exit status 0: ran without a message' "$work/submit/direct.out"; then
    pass "one job submitted with sbatch and --set"
else
    fail "one job with sbatch: status $status, $(cat "$work/submit/direct.out")"
fi
cd "$repo"

# The same 12 jobs one after another, without Slurm.
start=$(now)
for region in "${regions[@]}"; do
    "$QORV_PROGRAM" -s --set @year=2027 "$work/jobs/${region,,}.qpj" ||
        fail "the job of $region without Slurm"
done
sequential_time=$(seconds "$start" "$(now)")
overhead=$(awk -v a="$array_time" -v s="$sequential_time" 'BEGIN { printf "%.2f", (a - s) / 12 }')
echo "Time for 12 jobs: ${array_time}s as a Slurm array (submission to the last job's end," \
    "one per node), ${sequential_time}s one after another without Slurm;" \
    "overhead ${overhead}s per job"

stop_daemons
if ((failures)); then
    echo "slurm-check: $failures failure(s)" >&2
    for f in "$work"/log/*.log; do echo "== $f"; tail -n 15 "$f"; done >&2
    exit 1
fi
echo "slurm-check: all checks passed"
