#!/usr/bin/env bash
# The front desk under a real window manager (openbox on a private Xvfb
# display), driven by keys as a cashier would: sign in, then five times look
# card 1001 up, recharge 10 yuan with F3 and decline the receipt. After each
# recharge the member screen must be the active window and above the
# backdrop, with the focus back in the card number (the next round types
# into it). Window captions carry no program-name suffix.
#
#   wm_stacking.sh BIN_DIR      (BIN_DIR holds frontdesk and frontdesk_sample)
set -u
bin=${1:?usage: wm_stacking.sh BIN_DIR}
for tool in Xvfb openbox xdotool xprop sqlite3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -n "${DISPLAY:-}" ] && xprop -root _NET_CLIENT_LIST_STACKING; exit 1; }

"$bin/frontdesk_sample" "$work/data" || fail "sample data"
before=$(sqlite3 "$work/data/print.dll" "select count(*) from 储值流水表 where 标志='充值'")

for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { disp=":$n"; break; }; done
export DISPLAY=$disp
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & pids+=($!)
sleep 0.5
unset QT_QPA_PLATFORM
QT_QPA_PLATFORM=xcb "$bin/frontdesk" --data "$work/data" >"$work/frontdesk.log" 2>&1 & pids+=($!)

# Waits for a visible window whose caption is exactly $1; prints its id.
window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Waits until the active window's caption is exactly $1.
active() {
  for _ in $(seq 100); do
    [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
keys() { xdotool key --delay 60 "$@"; sleep 0.2; }
typed() { xdotool type --delay 60 -- "$1"; sleep 0.2; }

window 用户登录 >/dev/null || fail "no sign-in window (captions: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|'))"
active 用户登录 || fail "sign-in not active"
typed admin; keys Tab; typed admin; keys Return
members=$(window 会员卡主界面) || fail "no member screen after sign-in"
active 会员卡主界面 || fail "member screen not active after sign-in"

for round in 1 2 3 4 5; do
  keys Escape
  typed 1001; keys Return
  sleep 0.3
  keys F3
  window 会员卡充值 >/dev/null || fail "round $round: no recharge screen (focus not in the card number?)"
  active 会员卡充值 || fail "round $round: recharge screen not active"
  typed 10; keys Return Return Return   # 充值金额, 付款方式, 赠送金额: confirms
  window 请选择 >/dev/null || fail "round $round: no receipt question"
  keys Escape                       # No: no receipt
  active 会员卡主界面 || fail "round $round: active window is '$(xdotool getactivewindow getwindowname)', not the member screen"
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  backdrop=$(xdotool search --onlyvisible --name '管理系统$' | head -1)
  pos() { local i=0; for w in $stacking; do [ $((w)) -eq $(($1)) ] && { echo $i; return; }; i=$((i+1)); done; echo -1; }
  [ "$(pos "$members")" -gt "$(pos "$backdrop")" ] || fail "round $round: the backdrop is above the member screen"
done

after=$(sqlite3 "$work/data/print.dll" "select count(*) from 储值流水表 where 标志='充值'")
[ $((after - before)) -eq 5 ] || fail "expected 5 recharges written, found $((after - before))"
echo "ok: five recharges, member screen in front every time"
