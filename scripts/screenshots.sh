#!/usr/bin/env bash
# Takes the README's pictures into docs/: the editor under Xvfb with the example job, its user
# prompts and export options, and the windows a run with "-r" shows (the prompts and the alert);
# then darerur's charts as a browser shows them: the HTML export of a copy of the example job
# with two charts, and one bar and one pie chart in PNG and in SVG, opened in headless Chromium.
# Needs a build (scripts/setup.sh); installs Xvfb, xdotool, ImageMagick, pngquant and Chromium
# when missing.
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "${1:-build}")

if [[ -z ${QORV_SHOTS_DISPLAY:-} ]]; then
    packages=(xvfb xauth xdotool imagemagick pngquant fonts-dejavu-core chromium)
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

# Makes a picture in docs/ small: 64 colours.
shrink() {
    pngquant --force --skip-if-larger --strip --output "$1" 64 -- "$1" || true
    echo "${1#"$root"/}: $(identify -format '%wx%h' "$1"), $(stat -c %s "$1") bytes"
}

# Saves a window as a small PNG in docs/.
shoot() {
    local out=$root/docs/$2.png
    import -window "$1" "png:$out"
    shrink "$out"
}

# Saves what headless Chromium shows of an address, at a window size, as a small PNG in docs/.
browse() {
    local out=$root/docs/$2.png
    rm -f "$out"
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
        --user-data-dir="$work/chromium" --screenshot="$out" --window-size="$3" "$1" \
        >/dev/null 2>&1 || true
    if [[ ! -s $out ]]; then
        echo "Chromium made no picture of $1" >&2
        return 1
    fi
    shrink "$out"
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

# The charts: copies of the job that export the whole document, charts included, as HTML, once
# with PNG and once with SVG charts; they read the data and draw two charts, so the charts fill
# the page.
cat >charts.qsy <<'EOF'
* Two charts for the board.
GET DATA /TYPE=TXT /FILE='data/sales.csv' /ENCODING='UTF-8'.
VARIABLE LABELS month 'Month of sale'.
VALUE LABELS month 1 'January' 2 'February' 3 'March' 4 'April' 5 'May' 6 'June'
  7 'July' 8 'August' 9 'September' 10 'October' 11 'November' 12 'December'.
TITLE 'Sales in charts'.
FREQUENCIES VARIABLES=month /BARCHART /FORMAT=NOTABLE.
GRAPH /PIE=COUNT BY product /TITLE='Sales records by product'.
EOF
for format in png svg; do
    case $format in
    png) description='Portable Network Graphics' ;;
    svg) description='Scalable Vector Graphics' ;;
    esac
    sed -e "/^INSERT FILE='prep.qsy'/d" \
        -e "s/^INSERT FILE='tables.qsy'.*/INSERT FILE='charts.qsy' SYNTAX=BATCH ERROR=STOP./" \
        -e 's/^\*Exported File Format: .*/*Exported File Format: 0./' \
        -e 's/^\*Export Objects: .*/*Export Objects: 0./' \
        -e "s/^\\*Exported Chart Format: .*/*Exported Chart Format: $description./" \
        monthly.qpj >"charts-$format.qpj"
    "$build/bin/qorvprod" -s "charts-$format.qpj"
    for n in 1 2; do
        if [[ ! -s output/charts-${format}_chart$n.$format ]]; then
            echo "the job left no output/charts-${format}_chart$n.$format" >&2
            exit 1
        fi
    done
done
browse "file://$work/output/charts-svg.htm" charts-html 1200,1600
# The files themselves: PNG as written, SVG as the browser draws it.
for format in png svg; do
    for chart in 1:bar 2:pie; do
        file=$work/output/charts-${format}_chart${chart%%:*}.$format
        if [[ $format == png ]]; then
            cp "$file" "$root/docs/chart-${chart#*:}.png"
            shrink "$root/docs/chart-${chart#*:}.png"
        else
            browse "file://$file" "chart-${chart#*:}-svg" 640,480
        fi
    done
done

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
