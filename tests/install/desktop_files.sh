#!/usr/bin/env bash
# The debugger's desktop entry and the description of the file types, checked by the tools that
# read them: desktop-file-validate, and update-mime-database on a database of their own.
# Usage: desktop_files.sh SOURCE_DIR
set -euo pipefail
packaging=$1/packaging
desktop=$packaging/talven-tlv0debug.desktop
types=$packaging/talven.xml

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Hints count too: the entry is ours, there is no reason to leave one.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
grep -qx 'Exec=Tlv0Debug %f' "$desktop" || fail "the entry does not open the file it is given"

xmllint --noout "$types" "$packaging/icons/talven-tlv0debug.svg" || fail "not well-formed XML"
work=$(mktemp -d "${TMPDIR:-/tmp}/talven-mime.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mime/packages"
cp "$types" "$work/mime/packages/"
# update-mime-database says what it refuses but ends with 0 all the same: its messages decide.
report=$(XDG_DATA_DIRS=$work XDG_DATA_HOME=$work update-mime-database "$work/mime" 2>&1) ||
  fail "update-mime-database: $report"
[ -z "$report" ] || fail "update-mime-database: $report"
for type in text/x-talven application/x-talven-sequences; do
  grep -qx "$type" "$work/mime/types" || fail "$type is not in the database"
done
grep -qx '50:text/x-talven:\*\.tv' "$work/mime/globs2" || fail "*.tv is not text/x-talven"
grep -qx '50:application/x-talven-sequences:\*\.fds' "$work/mime/globs2" ||
  fail "*.fds is not application/x-talven-sequences"
grep -qx ' LISTE_SEQUENCES application/x-talven-sequences' "$work/mime/XMLnamespaces" ||
  fail "the root element LISTE_SEQUENCES does not tell a sequence file"

# Every type the entry opens is one the description defines.
mime_types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n')
[ -n "$mime_types" ] || fail "the entry opens no type"
for type in $mime_types; do
  grep -qx "$type" "$work/mime/types" || fail "the entry opens $type, which no description defines"
done
echo "desktop entry and file types are valid"
