#!/usr/bin/env bash
# End-to-end tests of TavrinLauncher.exe under Wine in a private Xvfb.
#
# Each run makes a throwaway Wine prefix, installs the launcher and the main
# program into "C:\Program Files\Tavrin Test" (a space in the path, so the
# command-line quoting is exercised), and replaces Wine's tasklist (a stub
# that prints nothing) with tasklist_stub.exe, so that the launcher's
# "is Tavrin running" question gets real answers. The windows are read with
# window_probe.exe and clicked with xdotool at the centres it reports.
#
# Usage: tests/wine/launcher_e2e.sh [DIR]   DIR holds TavrinLauncher.exe and
#   the test tools (default build/windows). The main program is DIR/tavrin.exe
#   when it was built, else the stand-in tavrin_stub.exe (the launcher relies
#   only on the image name). Screenshots go to build/artifacts/.
# The display, the prefix and the clean-up (only what this run started) come
# from tests/wine/harness.sh.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$root/build/windows}" && pwd) || { echo "launcher-e2e: no directory ${1:-build/windows}" >&2; exit 1; }
artifacts="$root/build/artifacts"
mkdir -p "$artifacts"
# shellcheck source=harness.sh
source "$root/tests/wine/harness.sh"
log() { echo "launcher-e2e: $*"; }

for exe in TavrinLauncher.exe tasklist_stub.exe uninstall_stub.exe window_probe.exe tavrin_stub.exe; do
  [[ -f "$bin/$exe" ]] || { echo "launcher-e2e: $bin/$exe is missing (run scripts/build-windows)" >&2; exit 1; }
done
main_exe="$bin/tavrin.exe"
main_kind="the real tavrin.exe"
if [[ ! -f "$main_exe" ]]; then
  main_exe="$bin/tavrin_stub.exe"
  main_kind="the stand-in tavrin_stub.exe (tavrin.exe not built)"
fi

# --- the executable itself -------------------------------------------------------
echo "== TavrinLauncher.exe: GUI subsystem, icon group 1 and version block"
resources=$(x86_64-w64-mingw32-windres -i "$bin/TavrinLauncher.exe" -O rc 2>/dev/null)
check "GUI subsystem" grep -q 'Subsystem.*(Windows GUI)' <<<"$(x86_64-w64-mingw32-objdump -p "$bin/TavrinLauncher.exe")"
check "six icon images in group 1" test "$(grep -c 'RT_ICON \*/' <<<"$resources")" -eq 6 -a -n "$(grep '^1 14 /\* RT_GROUP_ICON' <<<"$resources")"
for value in '"CompanyName", "Tavrin"' '"ProductName", "Tavrin"' '"FileDescription", "Tavrin Launcher"' \
             '"FileVersion", "1.0.0.0"' '"ProductVersion", "1.0.0.0"'; do
  check "version value $value" grep -qF "VALUE $value" <<<"$resources"
done
imports=$(x86_64-w64-mingw32-objdump -p "$bin/TavrinLauncher.exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z')
check "imports only Windows' own DLLs" test -z "$(grep -vxE 'kernel32\.dll|user32\.dll|gdi32\.dll|shell32\.dll|msvcrt\.dll|advapi32\.dll' <<<"$imports")"
check "file and product version 1,0,0,0" grep -qE '^ *FILEVERSION 1, 0, 0, 0' <<<"$resources"

wh_start
work="$WH_DIR"
# tasklist.exe=n: run the tasklist.exe file installed below instead of Wine's
# built-in one, which Wine would otherwise prefer.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;tasklist.exe=n"

# Wine hands web addresses to the Unix browsers listed in its registry. A
# recorder takes their place, so "Check for Updates" can be checked and no
# real browser ever opens.
cat >"$WH_DIR/browser.sh" <<'RECORDER'
#!/bin/sh
printf '%s\n' "$@" >>"$(dirname "$0")/opened-urls.txt"
RECORDER
chmod +x "$WH_DIR/browser.sh"
for kind in Browsers Mailers; do
  wine reg add 'HKCU\Software\Wine\WineBrowser' /v "$kind" /d "$WH_DIR/browser.sh" /f >/dev/null 2>&1
done

system32="$WINEPREFIX/drive_c/windows/system32"
install_win='C:\Program Files\Tavrin Test'
install="$WINEPREFIX/drive_c/Program Files/Tavrin Test"
launcher_win="$install_win\\TavrinLauncher.exe"
mkdir -p "$install"
cp "$bin/tasklist_stub.exe" "$system32/tasklist.exe"
cp "$bin/TavrinLauncher.exe" "$install/"
cp "$main_exe" "$install/tavrin.exe"
cp "$bin/window_probe.exe" "$work/"
# The real program reads config.json from its working directory, which it
# inherits from the launcher; the tests run everything from the install dir.
[[ -f "$root/config.json" ]] && cp "$root/config.json" "$install/"
cd "$install" || exit 1
log "main program: $main_kind"

case_start() { echo "== $1"; }

tasklist_main() { timeout 30 wine tasklist /FI "IMAGENAME eq tavrin.exe" /NH 2>/dev/null | tr -d '\r'; }
main_count() { tasklist_main | grep -c '^tavrin\.exe ' || true; }
main_pids() { tasklist_main | awk '/^tavrin\.exe /{print $2}' | sort | tr '\n' ' '; }
probe() { timeout 30 wine "$work/window_probe.exe" 2>/dev/null | tr -d '\r'; }

# wait_until SECONDS COMMAND...: polls every half second.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.5
  done
}

is_running() { [[ $(main_count) -ge 1 ]]; }
is_stopped() { [[ $(main_count) -eq 0 ]]; }
# Output is captured before grep reads it: grep -q on a pipe may end the
# writer early, and pipefail would then turn a match into a failure.
launcher_window_shown() { grep -q '^window class=TVX_Launcher title=Tavrin ' <<<"$(probe)"; }
launcher_window_gone() { ! grep -q '^window class=TVX_Launcher ' <<<"$(probe)"; }
box_shown() { grep -q "^window class=#32770 title=$1 " <<<"$(probe)"; }

# The lines of one top-level window (its "window" line and its children).
window_block() {  # window_block CLASS TITLE
  probe | awk -v head="window class=$1 title=$2 " '
    /^window / { inside = (index($0, head) == 1) }
    inside { print }'
}

# The screen centre of the child control with the given text, if shown.
control_center() {  # control_center CLASS TITLE TEXT
  window_block "$1" "$2" | awk -v t="text=$3 " 'index($0, t) { sub(/.*center=/, ""); print; exit }'
}
has_control() { [[ -n "$(control_center "$@")" ]]; }

# Clicks the child control with the given text in the given window, waiting
# a little for it: a message box may show before all its controls are listed.
click() {  # click CLASS TITLE TEXT
  local center
  wait_until 10 has_control "$@"
  center=$(control_center "$@")
  if [[ -z "$center" ]]; then
    echo "  (no control '$3' in $1 '$2'; windows now:)"
    probe | sed 's/^/    /'
    return 1
  fi
  xdotool mousemove "${center%,*}" "${center#*,}" click 1
}

ensure_running() {
  is_running && return 0
  wh_run_bg /dev/null /dev/null -- "$install_win\\tavrin.exe"
  wait_until 30 is_running
}
ensure_stopped() {
  timeout 30 wine taskkill /F /IM tavrin.exe >/dev/null 2>&1
  wait_until 30 is_stopped
}

# Starts the launcher in the background under a tag; exited_with_zero TAG
# waits for that run's Windows exit code.
declare -A launcher_pid
launch() {  # launch TAG [ARGS...]
  local tag=$1
  shift
  wh_run_bg /dev/null /dev/null -- "$launcher_win" "$@"
  launcher_pid[$tag]=$WH_LAST_PID
}
# Not through wh_wait_exit: inside $(...) its `wait` runs in a subshell, which
# cannot wait for this shell's children and never sees the exit code.
exited_with_zero() {  # exited_with_zero TAG [SECONDS]
  local pid=${launcher_pid[$1]} i
  for ((i = 0; i < ${2:-30} * 10; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      return
    fi
    sleep 0.1
  done
  return 1
}

# Saves the launcher window (screen) and counts pixels of one colour in the
# status line's area of the client rectangle.
screenshot() {  # screenshot NAME
  local client
  client=$(window_block TVX_Launcher Tavrin | sed -n 's/^window .*client=//p' | head -1)
  [[ -n "$client" ]] || return 1
  import -window root "$work/screen.png" 2>/dev/null || return 1
  convert "$work/screen.png" -crop "354x215+${client%,*}+${client#*,}" +repage "$artifacts/$1.png"
}
colour_pixels() {  # colour_pixels NAME HEX X Y W H  (client coordinates)
  convert "$artifacts/$1.png" -crop "$5x$6+$3+$4" +repage txt:- | grep -ci "#$2" || true
}

sanity_tasklist() {  # Wine's own tasklist prints nothing; ours lists at least itself
  grep -q '^tasklist\.exe ' <<<"$(timeout 30 wine tasklist /NH 2>/dev/null | tr -d '\r')"
}
check "the installed tasklist lists running programs" sanity_tasklist

# --- --silent ---------------------------------------------------------------
case_start "--silent while Tavrin is not running starts it, without a window"
ensure_stopped
# A window would hold the launcher in its message loop: a prompt exit code 0
# shows that none was made.
launch silent1 --silent
check "exits 0 at once" exited_with_zero silent1 30
check "tavrin.exe is seen in tasklist" wait_until 30 is_running
check "no launcher window" launcher_window_gone
pids_before=$(main_pids)

case_start "--silent again starts nothing"
launch silent2 --silent
check "exits 0 at once" exited_with_zero silent2 30
sleep 2
check "still exactly one tavrin.exe" test "$(main_count)" -eq 1
check "the same process" test "$(main_pids)" == "$pids_before"

# --- arguments that are not --silent -----------------------------------------
for arg in --SILENT -silent; do
  case_start "$arg opens the window"
  launch "arg$arg" "$arg"
  check "the TVX_Launcher window titled Tavrin appears" wait_until 30 launcher_window_shown
  check "Tavrin not started twice" test "$(main_count)" -eq 1
  # Closing with the close box's message: WM_CLOSE, then WM_DESTROY ends the loop.
  timeout 30 wine taskkill /IM TavrinLauncher.exe >/dev/null 2>&1
  check "closes with exit code 0" exited_with_zero "arg$arg" 30
done

# --- the window while Tavrin runs ---------------------------------------------
case_start "window while Tavrin runs: layout, Running, Stop Tavrin"
ensure_running
launch running
wait_until 30 launcher_window_shown
sleep 1
block=$(window_block TVX_Launcher Tavrin)
check "button 101 'Stop Tavrin' at 20,90 310x38" grep -q 'child class=Button id=101 text=Stop Tavrin rect=20,90,310,38 ' <<<"$block"
check "button 102 'Check for Updates' at 20,140 148x34" grep -q 'child class=Button id=102 text=Check for Updates rect=20,140,148,34 ' <<<"$block"
check "button 103 'Uninstall' at 182,140 148x34" grep -q 'child class=Button id=103 text=Uninstall rect=182,140,148,34 ' <<<"$block"
check "screenshot saved" screenshot launcher-running
check "background 30,30,46" test "$(colour_pixels launcher-running 1E1E2E 0 0 354 80)" -gt 1000
check "title text in 248,248,242" test "$(colour_pixels launcher-running F8F8F2 15 15 80 25)" -gt 5
check "status 'Running' in 85,204,0" test "$(colour_pixels launcher-running 55CC00 15 45 100 25)" -gt 5
check "no 'Stopped' colour" test "$(colour_pixels launcher-running FF5555 15 45 100 25)" -eq 0
click TVX_Launcher Tavrin "Stop Tavrin"
check "Stop Tavrin ends tavrin.exe" wait_until 30 is_stopped
check "and closes the launcher with exit code 0" exited_with_zero running 30

# --- the window while Tavrin is stopped ----------------------------------------
case_start "window while Tavrin is stopped: Stopped, Start Tavrin"
ensure_stopped
launch stopped
wait_until 30 launcher_window_shown
sleep 1
check "button 101 reads 'Start Tavrin'" grep -q 'child class=Button id=101 text=Start Tavrin ' <<<"$(window_block TVX_Launcher Tavrin)"
check "screenshot saved" screenshot launcher-stopped
check "status 'Stopped' in 255,85,85" test "$(colour_pixels launcher-stopped FF5555 15 45 100 25)" -gt 5
check "no 'Running' colour" test "$(colour_pixels launcher-stopped 55CC00 15 45 100 25)" -eq 0
click TVX_Launcher Tavrin "Start Tavrin"
check "Start Tavrin starts tavrin.exe" wait_until 30 is_running
check "and closes the launcher with exit code 0" exited_with_zero stopped 30

# --- Check for Updates --------------------------------------------------------
case_start "Check for Updates opens the update page and keeps the window"
# The address built into the launcher: the build's setting when the build
# directory is the one scripts/build-windows makes, else the default.
update_url=$(sed -n 's/^TAVRIN_UPDATE_URL:STRING=//p' "$bin/cmake/CMakeCache.txt" 2>/dev/null)
update_url=${update_url:-https://tavrin.app/update}
launch updates
wait_until 30 launcher_window_shown
click TVX_Launcher Tavrin "Check for Updates"
check "the browser is asked for $update_url" wait_until 30 grep -sqxF "$update_url" "$WH_DIR/opened-urls.txt"
[[ -f "$WH_DIR/opened-urls.txt" ]] || { echo "  (no address reached the browser; windows now:)"; probe | sed 's/^/    /'; }
check "and for nothing else" test "$(wc -l <"$WH_DIR/opened-urls.txt")" -eq 1
check "the launcher stays open" launcher_window_shown
timeout 30 wine taskkill /IM TavrinLauncher.exe >/dev/null 2>&1
check "closes with exit code 0" exited_with_zero updates 30

# --- uninstall ----------------------------------------------------------------
case_start "Uninstall answered No changes nothing"
ensure_running
cp "$bin/uninstall_stub.exe" "$install/Uninstall.exe"
rm -f "$install/uninstall-ran.txt"
launch uninstall_no
wait_until 30 launcher_window_shown
click TVX_Launcher Tavrin Uninstall
check "the confirmation box appears" wait_until 30 box_shown "Uninstall Tavrin"
check "it asks 'Are you sure you want to uninstall Tavrin?'" grep -q 'text=Are you sure you want to uninstall Tavrin? ' <<<"$(window_block '#32770' 'Uninstall Tavrin')"
click '#32770' 'Uninstall Tavrin' '&No'
sleep 2
check "the launcher stays open" launcher_window_shown
check "Tavrin still runs" is_running
check "the uninstaller did not run" test ! -e "$install/uninstall-ran.txt"
timeout 30 wine taskkill /IM TavrinLauncher.exe >/dev/null 2>&1
exited_with_zero uninstall_no 30

case_start "Uninstall confirmed starts Uninstall.exe"
ensure_running
launch uninstall_yes
wait_until 30 launcher_window_shown
click TVX_Launcher Tavrin Uninstall
wait_until 30 box_shown "Uninstall Tavrin"
click '#32770' 'Uninstall Tavrin' '&Yes'
check "Uninstall.exe ran" wait_until 30 test -s "$install/uninstall-ran.txt"
check "with no arguments, its quoted path read back whole" \
  grep -qx 'argv\[0\]=C:\\Program Files\\Tavrin Test\\Uninstall.exe' "$install/uninstall-ran.txt"
check "argc is 1" grep -qx 'argc=1' "$install/uninstall-ran.txt"
check "Tavrin was stopped" wait_until 30 is_stopped
check "the launcher quits with exit code 0" exited_with_zero uninstall_yes 30

case_start "Uninstall confirmed without Uninstall.exe shows the information box"
ensure_running
rm -f "$install/Uninstall.exe"
launch uninstall_missing
wait_until 30 launcher_window_shown
click TVX_Launcher Tavrin Uninstall
wait_until 30 box_shown "Uninstall Tavrin"
click '#32770' 'Uninstall Tavrin' '&Yes'
check "the information box appears" wait_until 30 box_shown Tavrin
check "it reads 'Uninstaller not found. Use Settings > Apps.'" grep -q 'text=Uninstaller not found. Use Settings > Apps. ' <<<"$(window_block '#32770' Tavrin)"
check "Tavrin has been stopped already" is_stopped
click '#32770' Tavrin OK
sleep 1
check "the launcher stays open" launcher_window_shown
timeout 30 wine taskkill /IM TavrinLauncher.exe >/dev/null 2>&1
check "closes with exit code 0" exited_with_zero uninstall_missing 30

# --- main program missing -----------------------------------------------------
case_start "--silent with tavrin.exe missing shows the error box, then exits 0"
ensure_stopped
mv "$install/tavrin.exe" "$work/tavrin.exe.away"
launch silent_missing --silent
check "the 'Tavrin Error' box appears" wait_until 30 box_shown "Tavrin Error"
check "it reads 'tavrin.exe not found in install directory.'" grep -q 'text=tavrin.exe not found in install directory. ' <<<"$(window_block '#32770' 'Tavrin Error')"
click '#32770' 'Tavrin Error' OK
check "exits 0" exited_with_zero silent_missing 30
check "nothing was started" is_stopped
mv "$work/tavrin.exe.away" "$install/tavrin.exe"

ensure_stopped
log "screenshots: build/artifacts/launcher-running.png, build/artifacts/launcher-stopped.png"
wh_finish
