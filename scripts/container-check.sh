#!/usr/bin/env bash
# Builds the container image of packaging/container/Containerfile for real and runs the example
# job in it. No container registry is reachable here, so the Containerfile's base is made from
# Debian's own packages (debootstrap --variant=minbase bookworm from the configured Debian
# mirror), imported with podman and tagged with the base's name; it is kept for later runs.
# Then the Debian package is built (cpack), the image built, the example job run in a container
# with a mounted folder, and the outputs, the exit status and the files' owner checked. Last,
# packaging/kubernetes/cronjob.yaml is parsed and must name the image built here.
#   scripts/container-check.sh [BUILD_DIR]     (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=$(cd "${1:-build}" 2>/dev/null && pwd) || build=$repo/${1:-build}
image=localhost/qorv-jobwright:latest
base=docker.io/library/debian:bookworm-slim

scripts/install-missing.sh podman runc debootstrap python3-yaml
[[ -f $build/build.ninja ]] || scripts/setup.sh qorvprod darerur

work=$(mktemp -d "${TMPDIR:-/tmp}/qorv-container-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
timed() {
    local start=$SECONDS
    "$@"
    echo "   ($((SECONDS - start))s)"
}

# podman on this kind of machine: the runc runtime and no default ulimits, for this script only.
cat >"$work/containers.conf" <<'CONF'
[containers]
default_ulimits = []

[engine]
runtime = "runc"
CONF
export CONTAINERS_CONF=$work/containers.conf

make_base() {
    local mirror root=$work/rootfs
    mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -v security | head -n 1)
    [[ -n $mirror ]] || mirror=$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' \
        /etc/apt/sources.list 2>/dev/null)
    mirror=${mirror:-http://deb.debian.org/debian}
    echo "Making the base image from $mirror"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
        tail -n 20 "$work/debootstrap.log" >&2
        return 1
    }
    rm -rf "$root"/var/cache/apt/archives/*.deb "$root"/var/lib/apt/lists/*
    tar -C "$root" -c . | podman import --change 'CMD ["/bin/bash"]' - "$base" \
        >"$work/import.log" 2>&1 || {
        cat "$work/import.log" >&2
        return 1
    }
    rm -rf "$root"
}
if podman image exists "$base"; then
    pass "base image $base (kept from an earlier run)"
else
    timed make_base
    pass "base image $base from debootstrap"
fi

# The Debian package, as the packaging check builds it.
make_package() {
    cmake --build "$build" --target qorvprod darerur qorv_resources qorv_packaging_files >/dev/null
    rm -f "$build"/qorv-jobwright_*.deb
    (cd "$build" && cpack -G DEB >/dev/null)
}
timed make_package
mkdir "$work/context"
cp "$build"/qorv-jobwright_*.deb "$work/context/"
pass "package $(basename "$build"/qorv-jobwright_*.deb)"

build_image() {
    podman build --pull=never --network=host -f packaging/container/Containerfile -t "$image" \
        "$work/context" >"$work/build.log" 2>&1 || {
        tail -n 30 "$work/build.log" >&2
        return 1
    }
}
previous=$(podman image inspect -f '{{.Id}}' "$image" 2>/dev/null) || previous=
timed build_image
# The image of an earlier run is replaced, not left behind untagged.
if [[ -n $previous && $previous != $(podman image inspect -f '{{.Id}}' "$image") ]]; then
    podman rmi "$previous" >/dev/null 2>&1 || true
fi
pass "image $image: $(podman image inspect -f '{{.Size}}' "$image" | awk '{ printf "%.0f MB", $1 / 1e6 }')"
user=$(podman image inspect -f '{{.Config.User}} {{.Config.WorkingDir}} {{index .Config.Entrypoint 0}}' "$image")
[[ $user == "qorv /jobs /usr/bin/qorvprod" ]] || fail "image user, folder, entry point: $user"

# The example job in a mounted folder, run as the folder's owner (a user other than root, as a
# desktop user would be); the files it writes must belong to that user.
owner=4321
jobs=$work/jobs
mkdir -p "$jobs/output"
cp -r examples/monthly.qpj examples/*.qsy examples/data "$jobs/"
printf 'This is not a job file.\r\n' >"$jobs/notajob.qpj"
chown -R "$owner:$owner" "$jobs"
run() {
    podman run --rm --network=none --user "$owner:$owner" -v "$jobs:/jobs" "$image" "$@"
}
status=0
start=$SECONDS
run -s --set @region=Coast monthly.qpj || status=$?
echo "   ($((SECONDS - start))s for the job in a container)"
[[ $status == 0 ]] || fail "the example job ended with status $status"
if [[ -s $jobs/output/monthly.htm ]] && grep -q Coast "$jobs/output/monthly.htm"; then
    pass "the example job's output in the mounted folder"
else
    fail "no output of the example job: $(ls "$jobs/output")"
fi
strangers=$(find "$jobs" ! -user "$owner" -print)
[[ -z $strangers ]] && pass "every file belongs to the calling user ($owner)" ||
    fail "files of another owner: $strangers"
status=0
run -s notajob.qpj 2>/dev/null || status=$?
[[ $status == 2 ]] && pass "a job that cannot start: status 2 from the container" ||
    fail "not a job file: status $status"
status=0
podman run --rm --network=none -v "$jobs:/jobs" --entrypoint id "$image" -u >"$work/uid" || status=$?
[[ $status == 0 && $(cat "$work/uid") != 0 ]] && pass "the image's own user is not root" ||
    fail "the image's user: $(cat "$work/uid")"

# The CronJob: valid YAML of the kind expected, naming the image built here.
if python3 - "$image" packaging/kubernetes/cronjob.yaml <<'PY'; then
import sys, yaml
image, path = sys.argv[1], sys.argv[2]
doc = yaml.safe_load(open(path))
cron = doc["spec"]
job = cron["jobTemplate"]["spec"]
pod = job["template"]["spec"]
container = pod["containers"][0]
assert doc["kind"] == "CronJob", doc["kind"]
assert cron["concurrencyPolicy"] == "Forbid"
assert int(job["activeDeadlineSeconds"]) > 0
assert container["image"] == image, container["image"]
assert pod["restartPolicy"] == "Never"
assert any(m["mountPath"] == "/jobs" for m in container["volumeMounts"])
PY
    pass "packaging/kubernetes/cronjob.yaml parses and names $image"
else
    fail "packaging/kubernetes/cronjob.yaml"
fi

if ((failures)); then
    echo "container-check: $failures failure(s)" >&2
    exit 1
fi
echo "container-check: all checks passed"
