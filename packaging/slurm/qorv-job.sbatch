#!/bin/bash
#SBATCH --job-name=qorv
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#
# Runs one production job file unattended as a Slurm job:
#   sbatch qorv-job.sbatch /srv/jobs/monthly.qpj --set @region=North
# qorv-submit runs it as a job array over several files:
#   qorv-job.sbatch --each FILE... -- [qorvprod switches]
# where task N of the array runs the N-th FILE (counted from 0).
#
# Each Slurm job gets runtime and temporary folders of its own, removed at its end. Slurm's
# output names the job's activity log and ends with the program's exit status, which is also
# the Slurm job's exit code: 0 ran without a message, 1 ran and reported a message (see the
# log), 2 could not start.
#
# One copy of qorvprod runs per user and machine. The program is started with --wait, so two
# tasks that land on the same node run one after the other instead of the second failing;
# where slurm.conf gives each node the generic resource qorv:1, submit with --gres=qorv:1
# (qorv-submit --gres) and Slurm never places two on one node.
set -u

qorvprod=${QORV_PROGRAM:-qorvprod}
if [[ ${1:-} == --each ]]; then
    shift
    files=()
    while (($#)) && [[ $1 != -- ]]; do
        files+=("$1")
        shift
    done
    [[ ${1:-} == -- ]] && shift
    task=${SLURM_ARRAY_TASK_ID:-0}
    if ((task >= ${#files[@]})); then
        echo "qorv-job: array task $task has no job file (${#files[@]} were given)" >&2
        exit 2
    fi
    job=${files[$task]}
else
    job=${1:-}
    (($#)) && shift
fi
if [[ -z $job ]]; then
    echo "usage: sbatch qorv-job.sbatch JOBFILE [qorvprod switches]" >&2
    exit 2
fi

# The job's own folders, so that parallel jobs of one user never share a temporary file.
# The TMPDIR of the submitting machine may not exist on the node: then /tmp serves.
base=${SLURM_TMPDIR:-${TMPDIR:-/tmp}}
name=qorv-job-${SLURM_JOB_ID:-$$}.XXXXXX
work=$(mktemp -d "$base/$name" 2>/dev/null || mktemp -d "/tmp/$name") || exit 2
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/tmp" "$work/runtime" || exit 2
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime

# The activity log is qorvprod.log in the job's output folder; a relative folder is taken from
# the folder the job runs in.
folder=$(sed -n 's/^\*Output Folder: \(.*\)\.\r\{0,1\}$/\1/p' "$job" 2>/dev/null | head -n 1)
[[ -n $folder && $folder != /* ]] && folder=$PWD/$folder
echo "qorv-job: ${SLURM_JOB_ID:+Slurm job $SLURM_JOB_ID${SLURM_ARRAY_TASK_ID:+ (array task $SLURM_ARRAY_TASK_ID)}, }host $(hostname -s), job file $job"
echo "qorv-job: activity log ${folder:-$PWD}/qorvprod.log"

"$qorvprod" -s --wait "$@" "$job"
status=$?
case $status in
0) meaning="ran without a message" ;;
1) meaning="ran, and reported a message (see the activity log)" ;;
2) meaning="could not start" ;;
*) meaning="ended abnormally" ;;
esac
echo "qorv-job: exit status $status: $meaning"
exit "$status"
