#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed programs from another folder, with
# neither the build nor the sources on the PATH: whatever they read at run time must come with
# them. PART is "tree" (the console programs, examples and pages), "debugger" (a build without
# Tlv0Debug: skipped) or "debugger-built".
# Usage: installed_tree.sh CMAKE BUILD_DIR SOURCE_DIR BINDIR EXAMPLESDIR MAN1DIR DATADIR DOCDIR
#                          SANITIZED PART
set -euo pipefail
cmake=$1 build=$2 source=$3 bindir=$4 examplesdir=$5 man1dir=$6 datadir=$7 docdir=$8
sanitized=$9 part=${10}

if [ "$part" = debugger ]; then
  echo "Tlv0Debug is not built: nothing of the debugger to install"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/talven-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The programs see only the installed tree and the system.
mkdir -p "$work/run" "$work/config"
cd "$work/run"
export PATH="$prefix/$bindir:/usr/bin:/bin" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS=/nonexistent
examples=$prefix/$examplesdir

# A program that names its build or source folder would look there for something once moved.
# Sanitizers record the sources of instrumented globals, and debug information names them too.
if [ "$sanitized" != 1 ]; then
  programs=(tlv0 dendrix)
  [ "$part" = debugger-built ] && programs=(Tlv0Debug)
  for program in "${programs[@]}"; do
    strip -o "$work/stripped" "$prefix/$bindir/$program"
    for dir in "$source" "$build"; do
      if grep -qF "$dir" "$work/stripped"; then
        fail "$program holds the path $dir: $(strings "$work/stripped" | grep -F "$dir" | head -3)"
      fi
    done
  done
fi

case $part in
tree)
  for file in README.md copyright changelog.gz performance.md; do
    [ -s "$prefix/$docdir/$file" ] || fail "$docdir/$file is not installed"
  done
  [ -s "$prefix/$datadir/mime/packages/talven.xml" ] || fail "the file types are not installed"

  [ "$(command -v tlv0)" = "$prefix/$bindir/tlv0" ] || fail "tlv0 is not the installed one"
  tlv0 --version | grep -q "^tlv0 version [0-9]" || fail "tlv0 --version"
  tlv0 check "$examples/pompes.tv" || fail "tlv0 check pompes.tv"
  tlv0 check -lang e "$examples/pumps.tv" || fail "tlv0 check pumps.tv"
  tlv0 compile -lang e "$examples/pumps.tv" -o pumps.rir || fail "tlv0 compile pumps.tv"
  tlv0 compile "$examples/pompes.tv" -o pompes.rir || fail "tlv0 compile pompes.tv"
  # The example holds a sequence that replays and two that no longer do: status 1 says the
  # verification ran and found some invalid.
  status=0
  tlv0 verify -lang e "$examples/pumps.tv" "$examples/pumps.fds" -o verified.fds || status=$?
  [ "$status" = 1 ] || fail "tlv0 verify pumps.fds: status $status"
  grep -q 'VALIDITE="OK"' verified.fds || fail "pumps.fds has no sequence verified valid"

  dendrix -lang e -Tlv0lang e pumps.rir "$examples/pumps_tree.xml" -o pumps_tree.xml \
    -mef pumps_tree.mef.xml -dot pumps_tree.dot || fail "dendrix on pumps.rir"
  dendrix -lang f -Tlv0lang f pompes.rir "$examples/pompes_arbre.xml" -o pompes_arbre.xml ||
    fail "dendrix on pompes.rir"
  # The installed programs give what the built ones give on the same files.
  "$build/faulttree/dendrix" -lang e -Tlv0lang e pumps.rir "$examples/pumps_tree.xml" \
    -o built_tree.xml -mef built_tree.mef.xml 2>/dev/null || fail "the built dendrix"
  cmp pumps_tree.xml built_tree.xml || fail "the installed dendrix writes another tree"
  cmp pumps_tree.mef.xml built_tree.mef.xml || fail "the installed dendrix writes another MEF"
  grep -q "<GATE>" pompes_arbre.xml || fail "the French tree has no gate"

  pages=(tlv0 dendrix)
  ;;
debugger-built)
  [ -x "$prefix/$bindir/Tlv0Debug" ] || fail "Tlv0Debug is not installed"
  desktop=$prefix/$datadir/applications/talven-tlv0debug.desktop
  [ -s "$desktop" ] || fail "the desktop entry is not installed"
  desktop-file-validate "$desktop" || fail "the installed desktop entry is refused"
  icons=$prefix/$datadir/icons/hicolor
  [ -s "$icons/scalable/apps/talven-tlv0debug.svg" ] || fail "the scalable icon is not installed"
  for size in 16 32 48 64 128 256; do
    png=$icons/${size}x$size/apps/talven-tlv0debug.png
    file "$png" | grep -q "PNG image data, $size x $size" || fail "$png: $(file "$png")"
  done

  # Batch verification: no window, the verified sequences written with their validity. The
  # program's status is 0 whatever happens, so the written file is what tells.
  QT_QPA_PLATFORM=offscreen Tlv0Debug -lang e -cons -seq "$examples/pumps.fds" verified.fds \
    "$examples/pumps.tv" >console.txt 2>&1 || fail "Tlv0Debug -cons: $(cat console.txt)"
  [ -s verified.fds ] || fail "Tlv0Debug -cons wrote no verified sequences: $(cat console.txt)"
  # The debugger's verdicts are tlv0 verify's, sequence by sequence.
  tlv0 verify -lang e "$examples/pumps.tv" "$examples/pumps.fds" -o tlv0_verified.fds ||
    [ $? = 1 ] || fail "tlv0 verify pumps.fds"
  cmp verified.fds tlv0_verified.fds ||
    fail "Tlv0Debug -cons and tlv0 verify disagree: $(cat console.txt)"

  # The page is written by hand: every option the program's own usage names must be on it.
  QT_QPA_PLATFORM=offscreen timeout 60 Tlv0Debug -lang e -cons -h </dev/null >usage.txt 2>&1 ||
    fail "Tlv0Debug -cons -h: $(cat usage.txt)"
  options=$(grep -o -- '-[a-z][a-z0-9]*' usage.txt | sort -u)
  [ -n "$options" ] || fail "Tlv0Debug -cons -h names no option: $(cat usage.txt)"
  MANPAGER=cat MANWIDTH=200 man -l "$prefix/$man1dir/Tlv0Debug.1.gz" >page.txt 2>&1
  for option in $options; do
    grep -q -- "$option\b" page.txt || fail "Tlv0Debug.1 does not describe $option"
  done

  pages=(Tlv0Debug)
  ;;
*)
  fail "unknown part $part"
  ;;
esac

# Each page reads without a warning, with the program's name in its NAME line.
for page in "${pages[@]}"; do
  file=$prefix/$man1dir/$page.1.gz
  [ -s "$file" ] || fail "$man1dir/$page.1.gz is not installed"
  warnings=$(zcat "$file" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff on $page.1: $warnings"
  [ -z "$warnings" ] || fail "groff on $page.1: $warnings"
  MANPAGER=cat MANWIDTH=80 man -l "$file" >page.txt 2>&1 || fail "man -l $page.1: $(cat page.txt)"
  grep -q "^NAME" page.txt || fail "$page.1 has no NAME section"
  lexgrog "$file" | grep -q ": \"$page - " || fail "$page.1: $(lexgrog "$file")"
done
echo "installed tree ($part) works from $prefix"
