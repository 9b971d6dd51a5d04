#!/usr/bin/env bash
# Installs a build into a staging folder (DESTDIR) and checks what desktops, man and bash read
# from it; then builds the Debian package with CPack and inspects it.
#   packaging/check.sh [BUILD_DIR]     (default build/, configured by scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

packages=(desktop-file-utils libxml2-utils groff shared-mime-info man-db bash-completion
          dpkg-dev file)
scripts/install-missing.sh "${packages[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

cmake --build "$build" --target qorvprod darerur qorv_resources qorv_packaging_files
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
share=$stage/usr/share

# The desktop entry.
if desktop-file-validate "$share/applications/qorv-jobwright.desktop"; then
    pass "desktop entry"
else
    fail "desktop entry"
fi

# The MIME types, against the schema that the shared MIME database ships inside its own file.
sed -n '/^<!DOCTYPE mime-info \[/,/^\]>/p' /usr/share/mime/packages/freedesktop.org.xml |
    sed '1d;$d' >"$work/mime.dtd"
if [[ -s $work/mime.dtd ]] &&
    xmllint --noout --dtdvalid "$work/mime.dtd" "$share/mime/packages/qorv-jobwright.xml"; then
    pass "MIME types valid"
else
    fail "MIME types"
fi
mkdir -p "$work/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/qorv-jobwright.xml" \
    "$work/mime/packages/"
if XDG_DATA_DIRS=$work update-mime-database "$work/mime" &&
    grep -qx '50:application/x-qorv-job:\*\.qpj' "$work/mime/globs2" &&
    grep -qx '50:text/x-qorv-syntax:\*\.qsy' "$work/mime/globs2" &&
    grep -qx 'text/x-qorv-syntax text/plain' "$work/mime/subclasses"; then
    pass "MIME types known to the database"
else
    fail "MIME database"
fi

# Manual pages: no warning from groff or man.
for page in qorvprod darerur qorvpubd; do
    file=$share/man/man1/$page.1.gz
    warnings=$( { zcat "$file" | groff -ww -z -man; } 2>&1) || warnings+=" (groff failed)"
    warnings+=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    if [[ -f $file && -z $warnings ]]; then
        pass "manual page $page"
    else
        fail "manual page $page: $warnings"
    fi
done

# Icons: the scalable one and a PNG of each size.
xmllint --noout "$share/icons/hicolor/scalable/apps/qorv-jobwright.svg" || fail "SVG icon"
for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/qorv-jobwright.png
    if ! file "$png" | grep -q "PNG image data, $size x $size,"; then
        fail "icon $png"
    fi
done
pass "icons"

# Bash completion: switches, and the macro symbols of the job named on the line.
completion=$share/bash-completion/completions/qorvprod
cp examples/monthly.qpj "$work/"
answers=$(cd "$work" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    complete_line() {
        COMP_LINE=$1
        COMP_POINT=${#COMP_LINE}
        read -ra COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        _qorvprod qorvprod "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
        echo "${COMPREPLY[*]}"
    }
    complete_line "qorvprod --ve"
    complete_line "qorvprod -s mon"
    complete_line "qorvprod -s monthly.qpj --set "
' _ "$completion")
expected=$'--version\nmonthly.qpj\n@year= @region='
if [[ $answers == "$expected" ]]; then
    pass "bash completion"
else
    fail "bash completion: got [$answers]"
fi

# The program link and the program folder.
if [[ $(readlink "$stage/usr/bin/qorvprod") == ../lib/qorv/qorvprod ]] &&
    version=$(env -u QORV_PROGRAM_DIR "$stage/usr/bin/qorvprod" --version) &&
    [[ $version == "Qorv Jobwright "* ]]; then
    pass "program link: ${version%%$'\n'*}"
else
    fail "program link"
fi

# The Debian package.
rm -f "$build"/qorv-jobwright_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/qorv-jobwright_*.deb)
dpkg-deb -I "$deb"
contents=$(dpkg-deb -c "$deb")
echo "$contents"
for path in ./usr/lib/qorv/qorvprod ./usr/lib/qorv/darerur ./usr/lib/qorv/qorvprod.inf \
    ./usr/lib/qorv/Qorvprod.Hlp ./usr/bin/qorvprod ./usr/share/man/man1/qorvprod.1.gz \
    ./usr/share/man/man1/darerur.1.gz ./usr/share/man/man1/qorvpubd.1.gz \
    ./usr/share/applications/qorv-jobwright.desktop \
    ./usr/share/mime/packages/qorv-jobwright.xml \
    ./usr/share/icons/hicolor/scalable/apps/qorv-jobwright.svg \
    ./usr/share/icons/hicolor/48x48/apps/qorv-jobwright.png \
    ./usr/share/bash-completion/completions/qorvprod ./usr/share/doc/qorv-jobwright/copyright \
    ./usr/share/doc/qorv-jobwright/slurm/qorv-job.sbatch \
    ./usr/share/doc/qorv-jobwright/slurm/qorv-submit; do
    grep -q " $path\( ->\|$\)" <<<"$contents" || fail "package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
if [[ $depends == *libqt6core6* && $depends == *libqt6widgets6* && $depends == *qt6-qpa-plugins* ]]; then
    pass "package dependencies: $depends"
else
    fail "package dependencies: $depends"
fi

if ((failures)); then
    echo "$failures packaging checks failed" >&2
    exit 1
fi
echo "packaging checks passed: $deb"
