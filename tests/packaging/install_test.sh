#!/bin/bash
# Installs the Debian packages on this machine and checks them as a shop
# would meet them: the programs answer from /usr/bin, the data folder holds
# the delivered data set for the operators' group only, an upgrade keeps the
# shop's rows and settings, a removal keeps the data and a purge deletes it.
# Afterwards the machine is as it was: every package purged, the group gone.
# Needs root; skipped (exit status 77) otherwise, or when any of it is
# already on the machine.
#     install_test.sh PACKAGE_DIR VERSION
set -uo pipefail
# Under pipefail a "grep -q" that stops reading early can fail its pipe
# (the writer gets SIGPIPE), so the checks below let grep read everything.
packages=$1 version=$2
group=membercard data=/var/lib/membercard conf=/etc/membercard/membercard.conf

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "installing the Debian packages needs root; run the tests as root to check them"
for p in membercard libcardcmd libcardcmd-dev; do
  if dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep '^[a-z]i\|^rc' >/dev/null; then
    skip "$p is already on this machine; the test does not touch an installed system"
  fi
done
getent group "$group" >/dev/null && skip "the group $group exists already"
[ -e "$data" ] && skip "$data exists already"
[ -e "$(dirname "$conf")" ] && skip "$(dirname "$conf") exists already"

deb() { ls "$packages/$1_"*.deb 2>/dev/null | head -n1; }
program_deb=$(deb membercard) lib_deb=$(deb libcardcmd) dev_deb=$(deb libcardcmd-dev)
for f in "$program_deb" "$lib_deb" "$dev_deb"; do
  [ -n "$f" ] || { echo "FAIL: a package is missing in $packages (run cpack in the build folder)"; exit 1; }
done

work=$(mktemp -d)
cleanup() {
  dpkg --purge membercard libcardcmd-dev libcardcmd >/dev/null 2>&1
  # Whatever a failed step left: none of it was here before the test.
  rm -rf "$data" "$(dirname "$conf")"
  getent group "$group" >/dev/null && groupdel "$group"
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() {  # expect WHAT ACTUAL WANTED
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
}
log_rows() {
  sqlite3 "$data/czjl.dll" "select count(*) from 操作日志表 where 事件描述='装机测试'" 2>&1
}

echo "== install"
dpkg -i "$lib_deb" "$dev_deb" "$program_deb" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; echo "FAIL: dpkg -i"; exit 1; }
cat "$work/install.log"

expect "frontdesk --version" "$(/usr/bin/frontdesk --version)" "frontdesk $version"
expect "backdesk --version" "$(/usr/bin/backdesk --version)" "backdesk $version"
/usr/bin/makestore --help | grep '^用法：makestore' >/dev/null || fail "makestore --help"
/usr/bin/frontdesk --help | grep "使用的数据文件夹：$data\$" >/dev/null \
  || fail "installed frontdesk does not take $data from $conf: $(/usr/bin/frontdesk --help | grep 数据文件夹：)"
grep -q "^data = $data\$" "$conf" || fail "$conf does not name $data"

echo "== the data folder"
expect "data folder" "$(stat -c '%a %U %G' "$data")" "2770 root $group"
expect "folder Dll" "$(stat -c '%a %U %G' "$data/Dll")" "2770 root $group"
for f in print.dll help.dll hfl.dll logod.ocx lxcs.dll czjl.dll Dll/Mwic_30.dll VelmarMember.db; do
  expect "$f" "$(stat -c '%a %U %G' "$data/$f" 2>&1)" "660 root $group"
done
open=$(find "$data" -perm /o=rwx)
[ -z "$open" ] || fail "open to every user: $open"
expect "operator admin" "$(sqlite3 "$data/logod.ocx" "select count(*) from 用户表 where 用户名='admin'")" 1
if runuser -u nobody -- test -r "$data/print.dll" 2>/dev/null; then
  fail "a user outside $group can read the member file"
fi

echo "== the card library"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
libdir=/usr/lib/$multiarch
for f in libcardcmd.so libdes.so librc500usb.so; do
  [ -f "$libdir/$f" ] || fail "$libdir/$f is not installed"
done
ldd "$libdir/libcardcmd.so" | grep "librc500usb.so => \(/usr\)\?/lib/$multiarch/librc500usb.so" >/dev/null \
  || fail "libcardcmd.so does not find the installed reader library: $(ldd "$libdir/libcardcmd.so")"
# A host program built against the installed headers and libraries alone.
if gcc -o "$work/example" /usr/share/doc/libcardcmd-dev/examples/example.c -I/usr/include/cardcmd \
     -lcardcmd -lrc500usb >"$work/cc.log" 2>&1; then
  "$work/example" >"$work/example.log" 2>&1 || fail "the example against the installed library: $(tail -3 "$work/example.log")"
else
  fail "the example does not build against the installed headers: $(cat "$work/cc.log")"
fi

echo "== upgrade to a newer build"
sqlite3 "$data/czjl.dll" "insert into 操作日志表 (事件描述,用户,计算机) values ('装机测试','测试','前台收银')"
echo "# second till" >>"$conf"
dpkg-deb -R "$program_deb" "$work/newer"
sed -i "s/^Version: .*/Version: $version+1/" "$work/newer/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/newer" "$work/newer.deb" >/dev/null
dpkg -i "$work/newer.deb" >"$work/upgrade.log" 2>&1 || { cat "$work/upgrade.log"; fail "dpkg -i newer"; }
cat "$work/upgrade.log"
expect "installed version" "$(dpkg-query -W -f='${Version}' membercard)" "$version+1"
expect "row written before the upgrade" "$(log_rows)" 1
grep -q "^# second till" "$conf" || fail "the upgrade replaced the edited settings file"
expect "data folder after the upgrade" "$(stat -c '%a %G' "$data")" "2770 $group"

echo "== removal keeps the data"
dpkg -r membercard >"$work/remove.log" 2>&1 || fail "dpkg -r"
cat "$work/remove.log"
grep -q "$data" "$work/remove.log" || fail "the removal does not tell where the data stay"
[ ! -e /usr/bin/frontdesk ] || fail "/usr/bin/frontdesk left after removal"
expect "row after removal" "$(log_rows)" 1

echo "== purge deletes it"
dpkg --purge membercard >"$work/purge.log" 2>&1 || fail "dpkg --purge"
[ ! -e "$data" ] || fail "$data left after purge"
[ ! -e "$conf" ] || fail "$conf left after purge"

dpkg --purge libcardcmd-dev libcardcmd >/dev/null 2>&1 || fail "purging the card library"
[ ! -e "$libdir/libcardcmd.so" ] || fail "libcardcmd.so left after purge"
groupdel "$group" || fail "groupdel $group"

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the packages install, upgrade, remove and purge as they should"
