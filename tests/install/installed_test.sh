#!/bin/sh
# Installs the build into a private prefix with its install rules and runs the
# installed srvsh and hostsort from there; checks the first pelorin.ini.
# Usage: installed_test.sh <cmake> <build directory>
set -eu
cmake=$1
build=$2
top=$(mktemp -d "${TMPDIR:-/tmp}/pl.inst.XXXXXX")
trap 'rm -rf "$top"' EXIT
fail() { echo "installed_test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$top/usr" >/dev/null
for p in srvsh hostsort; do
  [ -x "$top/usr/$p" ] || fail "$p was not installed"
done
# The first settings file names the stand-in server's events.
grep -qx '\[ DuctraEventNames \]' "$top/usr/pelorin.ini" || fail "pelorin.ini names no events: $(cat "$top/usr/pelorin.ini")"
grep -qx ' 1 = Power failed' "$top/usr/pelorin.ini" || fail "pelorin.ini: $(cat "$top/usr/pelorin.ini")"

mkdir "$top/run" "$top/conf" "$top/prod"
cd "$top/run"
"$top/usr/hostsort" || fail "hostsort ended with status $?"
[ "$(head -n 1 machine_def)" = "sysname  = $(uname -s)" ] || fail "machine_def: $(cat machine_def)"
[ "$(stat -c %a machine_def LINUX | tr '\n' ' ')" = "444 444 " ] || fail "modes: $(stat -c '%n %a' machine_def LINUX)"

: > "$top/conf/httpd.conf"
printf '[Screen1]\n[Screen2]\n[Screen3]\n[Message5]\nwritten\n[Screen4]\ndone\n' > language.txt
out=$(printf 'c\n%s\n%s\n' "$top/conf" "$top/prod" | TERM=dumb "$top/usr/srvsh") \
  || fail "srvsh ended with status $?"
[ "$out" = "$(printf 'written\n\n%s\n\ndone' "$top/prod/srvshutscript")" ] || fail "srvsh said: $out"
[ "$(stat -c %a "$top/prod/srvshutscript")" = 544 ] || fail "script mode $(stat -c %a "$top/prod/srvshutscript")"
grep -qx "grep \"^ErrorLog /\" $top/conf/httpd.conf | cut -b 10- > errorlog" "$top/prod/srvshutscript" \
  || fail "script: $(cat "$top/prod/srvshutscript")"
echo "installed srvsh and hostsort work"
