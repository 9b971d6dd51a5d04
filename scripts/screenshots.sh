#!/usr/bin/env bash
# Takes the README's pictures into docs/: the editor under Xvfb with the example job, its user
# prompts and export options, and the windows a run with "-r" shows (the prompts and the alert). Needs a build
# (scripts/setup.sh); installs Xvfb, xdotool, ImageMagick and pngquant when missing.
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "${1:-build}")

if [[ -z ${QORV_SHOTS_DISPLAY:-} ]]; then
    packages=(xvfb xauth xdotool imagemagick pngquant fonts-dejavu-core)
    scripts/install-missing.sh "${packages[@]}"
    cmake --build "$build" --target qorvprod darerur qorv_resources
    exec xvfb-run -a -s "-screen 0 1280x1024x24" env QORV_SHOTS_DISPLAY=1 "$0" "$build"
fi

# A world of its own: settings, temporary and runtime folders, and a copy of the example.
work=$(mktemp -d)
program=
cleanup() {
    if [[ -n $program ]]; then kill "$program" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
cp -r examples/*.qpj examples/*.qsy examples/data "$work/"
mkdir -p "$work/output" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
export QORV_REGISTRY=$work/registry.reg TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset QORV_PROGRAM_DIR
cd "$work"

# Waits for a visible window whose title matches and prints its id.
wait_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) || true
        if [[ -n $id ]]; then
            sleep 1 # let it paint
            echo "$id"
            return
        fi
        sleep 0.2
    done
    echo "no window \"$1\" appeared" >&2
    return 1
}

# Answers a dialog with its default button.
press_return() {
    xdotool windowfocus --sync "$1" key Return
}

# Saves a window as a small PNG in docs/.
shoot() {
    local out=$root/docs/$2.png
    import -window "$1" "png:$out"
    pngquant --force --skip-if-larger --strip --output "$out" 64 -- "$out" || true
    echo "docs/$2.png: $(identify -format '%wx%h' "$out"), $(stat -c %s "$out") bytes"
}

mkdir -p "$root/docs"

# The editor with the example job open.
"$build/bin/qorvprod" monthly.qpj &
program=$!
frame=$(wait_window '^Qorv Jobwright')
shoot "$frame" editor
# The job's user prompts and export options, opened with the buttons' keys and cancelled.
xdotool windowfocus --sync "$frame" key alt+u
dialog=$(wait_window '^User Prompts$')
shoot "$dialog" user-prompts
xdotool windowfocus --sync "$dialog" key Escape
xdotool windowfocus --sync "$frame" key alt+x
dialog=$(wait_window '^Export Options$')
shoot "$dialog" export-options
xdotool windowfocus --sync "$dialog" key Escape
kill "$program"
wait "$program" 2>/dev/null || true
program=

# A run at the keyboard: the user prompts, then the run alert; the run then goes on.
"$build/bin/qorvprod" -r monthly.qpj &
program=$!
prompts=$(wait_window '^User Prompts for')
shoot "$prompts" run-prompts
press_return "$prompts"
alert=$(wait_window '^Running Qorv')
shoot "$alert" run-alert
press_return "$alert"
wait "$program" || true
program=

# The editor at 100, 150 and 200 per cent on a 2560x1600 screen (a display of its own, as the
# other pictures are taken on 1280x1024): the main frame with the example job's window, and
# the export options, into docs/scaling/.
shoot_scales() {
    mkdir -p "$root/docs/scaling"
    local scale percent frame dialog
    for scale in 1 1.5 2; do
        percent=$(awk -v s="$scale" 'BEGIN { printf "%d", s * 100 }')
        QT_SCALE_FACTOR=$scale "$build/bin/qorvprod" monthly.qpj &
        program=$!
        frame=$(wait_window '^Qorv Jobwright')
        shoot "$frame" "scaling/editor-$percent"
        xdotool windowfocus --sync "$frame" key alt+x
        dialog=$(wait_window '^Export Options$')
        shoot "$dialog" "scaling/export-options-$percent"
        xdotool windowfocus --sync "$dialog" key Escape
        kill "$program"
        wait "$program" 2>/dev/null || true
        program=
    done
}
large_log=$work/large-display
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$large_log" 2>/dev/null &
large_server=$!
trap 'cleanup; kill "$large_server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [[ -s $large_log ]] && break
    sleep 0.1
done
DISPLAY=":$(head -1 "$large_log")" shoot_scales
