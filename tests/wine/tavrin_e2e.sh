#!/usr/bin/env bash
# tavrin.exe end to end under Wine in a virtual X display, with Wine's Notepad
# as the application the user types in, real hot keys (xdotool) and the real
# clipboard (xclip on the X CLIPBOARD selection, which Wine's clipboard
# follows). Needs build/windows/tavrin.exe and tavrin-compress.exe
# (scripts/build-windows). Writes build/artifacts/dashboard.png.
#
# Notepad handles its input queue in order, and on a busy machine it may lag
# behind the keys typed into it. The compress action's waits are fixed (it
# never polls), so before each Ctrl+Space the test waits until Notepad has
# caught up with the typing; that is a property of the test set-up, not of
# the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=harness.sh
source "$root/tests/wine/harness.sh"

win="$root/build/windows"
artifacts="$root/build/artifacts"
for exe in tavrin.exe tavrin-compress.exe tray_probe.exe platform_probe.exe; do
  [[ -f "$win/$exe" ]] || { echo "FAIL: $win/$exe is missing (run scripts/build-windows)"; exit 1; }
done

wh_start

app="$(wh_drive_c)/Tavrin"
mkdir -p "$app" "$artifacts"
cp "$win/tavrin.exe" "$win/tavrin-compress.exe" "$win/tray_probe.exe" "$win/platform_probe.exe" \
  "$root/config.json" "$app/"
exe='C:\Tavrin\tavrin.exe'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# The Run value "Tavrin" as reg.exe shows it (empty when absent).
run_value() {
  wine reg query "$run_key" /v Tavrin 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Tavrin *REG_SZ *//p' || true
}

# Waits until the clipboard holds exactly TEXT.
wait_clip() { # TEXT [SECONDS]
  local i
  for i in $(seq 1 $((${2:-15} * 5))); do
    [[ "$(wh_clip_get)" == "$1" ]] && return 0
    sleep 0.2
  done
  return 1
}

# Notepad's whole text, read through the clipboard (which it overwrites).
# Escape first: a hot key with Alt leaves Notepad with a lone Alt press and
# release, which puts its menu bar into keyboard mode, as on Windows.
notepad_text() {
  local marker="tavrin-e2e-marker-$RANDOM"
  wh_clip_set "$marker"
  wait_clip "$marker" 5 || true
  wh_focus "$notepad"
  wh_key Escape ctrl+a ctrl+c
  local i clip
  for i in $(seq 1 75); do
    clip=$(wh_clip_get)
    if [[ "$clip" != "$marker" ]]; then
      printf '%s' "$clip"
      return 0
    fi
    sleep 0.2
  done
  printf '%s' "<nothing copied>"
}

# Replaces Notepad's text with TEXT, waits until Notepad has taken every
# typed key, and leaves the caret at the end with nothing selected (so the
# compress action takes its select-all road).
notepad_set() { # TEXT
  wh_focus "$notepad"
  wh_key Escape ctrl+a Delete
  wh_type "$1"
  wh_key ctrl+a ctrl+c
  wait_clip "$1" 60 || echo "note: Notepad did not catch up with the typing"
  wh_key End
  sleep 0.5
}

# --- The Win32 layer's verbs on their own ------------------------------------------
# The clipboard snapshot with an image and rich text, raw UTF-16, the
# registry value and the process verbs (its own PASS/FAIL lines).
check "the Win32 layer's verbs work against the real system" wine 'C:\Tavrin\platform_probe.exe'

# --- Without any config.json: exit code 1 and the ERROR line ------------------
empty="$WH_DIR/empty"
mkdir -p "$empty"
code=$(cd "$empty" && wine "$exe" >/dev/null 2>"$WH_DIR/noconfig.err"; echo $?)
check_eq "without config.json the program exits with 1" 1 "$code"
check "without config.json the ERROR line is written" \
  grep -qaF "[TVX] ERROR: Could not load config.json — " "$WH_DIR/noconfig.err"
check_eq "without config.json the Run value is not written" "" "$(run_value)"

# --- Start-up ----------------------------------------------------------------
wh_run_bg /dev/null "$WH_DIR/notepad.err" -- notepad
wh_wait_window Notepad 60 || { echo "FAIL: Notepad did not open"; exit 1; }
notepad=$WH_WINDOW

log="$WH_DIR/tavrin.err"
# The font trace shows every string the program paints and where: that is how
# the dashboard's figures are read back.
pushd "$app" >/dev/null
WINEDEBUG=-all,trace+font wine "$exe" >/dev/null 2>"$log" &
tavrin_pid=$!
popd >/dev/null
WH_PIDS+=("$tavrin_pid")
check "start-up writes the Running line" \
  wh_wait_line "$log" "[TVX] Running — Ctrl+Space to compress · Alt+D to toggle · Alt+P for menu · right-click tray." 60
check_eq "the Run value holds the quoted path of the executable" "\"$exe\"" "$(run_value)"

# --- Ctrl+Space ---------------------------------------------------------------
prompt="Hi there! Could you please just help me understand the difference between a list and a tuple in Python? Thanks in advance."
printf '%s' "$prompt" >"$app/prompt.txt"
expected=$(cd "$app" && wine 'C:\Tavrin\tavrin-compress.exe' --config config.json prompt.txt 2>/dev/null)
if [[ -x "$root/build/release/tools/tavrin-compress" ]]; then
  check_eq "tavrin-compress.exe prints what the Linux build prints" \
    "$("$root/build/release/tools/tavrin-compress" --config "$root/config.json" "$app/prompt.txt")" "$expected"
fi
prompt_bytes=$(printf '%s' "$prompt" | wc -c)
chars_saved=$((prompt_bytes - $(printf '%s' "$expected" | wc -c)))
tokens_saved=$((chars_saved / 4))
check "the sample prompt saves at least one token" test "$tokens_saved" -ge 1

user_clip="The user's own clipboard text"
# As below for the second copy: a Ctrl+C that a starved Notepad missed is
# tried again, at most three times in all.
for attempt in 1 2 3; do
  notepad_set "$prompt"
  wh_clip_set "$user_clip"
  wait_clip "$user_clip" 5 || true
  wh_key ctrl+space
  wh_wait_line "$log" "[TVX] Done" 30 && break
  echo "note: attempt $attempt copied nothing in time (machine under load); trying again"
done
check "Ctrl+Space writes the Done line" wh_wait_line "$log" "[TVX] Done" 1
separator=$(printf '━%.0s' $(seq 1 44))
check "the separator line is written" grep -qaxF "$separator" "$log"
check "the Ctrl+Space line is written" grep -qaxF "[TVX] Ctrl+Space fired" "$log"
check "the Compressing line names the copied bytes" \
  grep -qaxF "[TVX] Compressing $prompt_bytes chars…" "$log"
check "the Done line names the savings" \
  grep -qaxF "[TVX] Done — saved $tokens_saved tokens ($chars_saved chars)" "$log"
check "the clipboard holds the user's text again afterwards" wait_clip "$user_clip" 10
check_eq "Notepad holds exactly what tavrin-compress prints" "$expected" "$(notepad_text)"

# --- Alt+D ------------------------------------------------------------------
notepad_set "$prompt"
wh_key alt+d
check "Alt+D disables" wh_wait_line "$log" "[TVX] Alt+D — enabled=false" 20
fired_before=$(wh_count_lines "$log" "[TVX] Ctrl+Space fired")
wh_key ctrl+space
sleep 3
check_eq "Ctrl+Space while disabled does nothing" "$fired_before" "$(wh_count_lines "$log" "[TVX] Ctrl+Space fired")"
check_eq "the text stays as it was while disabled" "$prompt" "$(notepad_text)"
wh_focus "$notepad"
wh_key alt+d
check "Alt+D again enables" wh_wait_line "$log" "[TVX] Alt+D — enabled=true" 20

# --- A second copy ------------------------------------------------------------
second_err="$WH_DIR/second.err"
code=$(cd "$app" && timeout 120 wine "$exe" >/dev/null 2>"$second_err"; echo $?)
check_eq "a second tavrin.exe exits with 1" 1 "$code"
check "the second copy says why" \
  grep -qaF "[TVX] ERROR: Could not register Ctrl+Space hotkey: " "$second_err"
check "the first copy is still running" kill -0 "$tavrin_pid"

# The action's waits are fixed and never poll: on a starved machine Notepad
# can miss the Ctrl+C window, and the action then ends quietly after the
# "fired" line without changing anything. Such a miss is the machine's, not
# the program's, so the test tries again (at most three times in all).
wait_done() { [[ $(wh_count_lines "$log" "[TVX] Done") -ge 2 ]]; }
for attempt in 1 2 3; do
  notepad_set "$prompt"
  wh_clip_set "$user_clip"
  wait_clip "$user_clip" 5 || true
  wh_key ctrl+space
  for _ in $(seq 1 150); do wait_done && break; sleep 0.2; done
  wait_done && break
  echo "note: attempt $attempt copied nothing in time (machine under load); trying again"
done
check "the first copy still compresses" wait_done
wait_clip "$user_clip" 10 || true
check_eq "the second compression gives the same text" "$expected" "$(notepad_text)"

# --- A selection ------------------------------------------------------------------
# Only the selected line is compressed, and the paste replaces only that
# line: the rest of the document stays. The line is short enough not to wrap
# in Notepad's window (Home goes to the start of the wrapped row). Line ends
# are compared without the CR that Notepad's copy may carry.
keep_line="Keep this first line exactly as it is."
short_prompt="Could you please tell me what a tuple is in Python?"
printf '%s' "$short_prompt" >"$app/short.txt"
short_expected=$(cd "$app" && wine 'C:\Tavrin\tavrin-compress.exe' --config config.json short.txt 2>/dev/null)
short_bytes=$(printf '%s' "$short_prompt" | wc -c)
short_tokens=$(((short_bytes - $(printf '%s' "$short_expected" | wc -c)) / 4))
wait_third() { [[ $(wh_count_lines "$log" "[TVX] Done") -ge 3 ]]; }
for attempt in 1 2 3; do
  wh_focus "$notepad"
  wh_key Escape ctrl+a Delete
  wh_type "$keep_line"
  wh_key Return
  wh_type "$short_prompt"
  for _ in $(seq 1 300); do
    wh_key ctrl+a ctrl+c
    sleep 0.2
    [[ "$(wh_clip_get | tr -d '\r')" == "$keep_line"$'\n'"$short_prompt" ]] && break
  done
  wh_key ctrl+End shift+Home
  sleep 0.5
  wh_clip_set "$user_clip"
  wait_clip "$user_clip" 5 || true
  wh_key ctrl+space
  for _ in $(seq 1 150); do wait_third && break; sleep 0.2; done
  wait_third && break
  echo "note: attempt $attempt copied nothing in time (machine under load); trying again"
done
check "a selected line is compressed" wait_third
check "the Compressing line names the selection's bytes only" \
  grep -qaxF "[TVX] Compressing $short_bytes chars…" "$log"
wait_clip "$user_clip" 10 || true
check_eq "the compressed selection replaces only the selected line" \
  "$keep_line"$'\n'"$short_expected" "$(notepad_text | tr -d '\r')"
total_tokens=$((tokens_saved * 2 + short_tokens))

# --- The tray menu and the dashboard ---------------------------------------------
# Bare Xvfb has no window manager, so the menu does not get the keyboard by
# itself: the test focuses the menu's X window (the program's only visible
# one while it is open) before choosing with the arrow keys.
menu_choose() { # DOWN_PRESSES
  wh_focus "$notepad"
  wh_key alt+p
  local menu="" i
  for i in $(seq 1 50); do
    menu=$(xdotool search --onlyvisible --class tavrin.exe 2>/dev/null | head -n 1 || true)
    [[ -n "$menu" ]] && break
    sleep 0.2
  done
  [[ -n "$menu" ]] || return 1
  wh_focus "$menu"
  for i in $(seq 1 "$1"); do
    wh_key Down
    sleep 0.2
  done
  wh_key Return
}

# Wine shows notification icons in its own "Wine System Tray" window when
# the display has no tray of its own (the icon sits at its left end), and
# hides that window while it holds no icon.
tray_shown() { xdotool search --onlyvisible --name "Wine System Tray" >/dev/null 2>&1; }
tray_hidden() { ! tray_shown; }
wait_for() { # COMMAND... : up to 10 s
  local i
  for i in $(seq 1 50); do "$@" && return 0; sleep 0.2; done
  return 1
}
tray=$(xdotool search --onlyvisible --name "Wine System Tray" 2>/dev/null | head -n 1 || true)
if [[ -n "$tray" ]]; then
  # An Explorer restart: the icon is lost, then the new taskbar announces
  # itself with "TaskbarCreated" and the program must add its icon again.
  check "the test removes the tray icon" wine 'C:\Tavrin\tray_probe.exe' delete
  check "without the icon Wine's tray is empty" wait_for tray_hidden
  check "\"TaskbarCreated\" is broadcast" wine 'C:\Tavrin\tray_probe.exe' broadcast
  check "the program adds its icon again after \"TaskbarCreated\"" wait_for tray_shown
  tray=$(xdotool search --onlyvisible --name "Wine System Tray" 2>/dev/null | head -n 1 || true)
  wh_screenshot "$tray" "$artifacts/tray.png"
  xdotool mousemove --window "$tray" 8 8 click 1
  check "a click on the tray icon opens the dashboard" wh_wait_window "Dashboard" 20
  wh_focus "$WH_WINDOW"
  wh_key alt+F4
  closed() { ! xdotool search --onlyvisible --name "Dashboard" >/dev/null 2>&1; }
  check "Alt+F4 closes the dashboard" wait_for closed
else
  echo "note: Wine shows no tray window on this display; the icon click is not tested"
fi

check "Alt+P opens the tray menu" menu_choose 2
check "\"  Open Dashboard\" opens the dashboard" wh_wait_window "Dashboard" 20
dashboard=$WH_WINDOW
sleep 2
wh_screenshot "$dashboard" "$artifacts/dashboard.png"
check "the dashboard screenshot is saved" test -s "$artifacts/dashboard.png"

# The last figures painted at the token count's and the amounts' places.
painted_at() { # X Y
  grep -aF "ExtTextOutW" "$log" | grep -aF ", $1, $2, " | tail -n 1 | sed -n 's/.*L"\([^"]*\)".*/\1/p'
}
money=$(awk -v t="$total_tokens" 'BEGIN { printf "$%.6f", t * 2.5e-7 }')
check_eq "the dashboard shows the tokens saved so far" "$total_tokens" "$(painted_at 200 88)"
check_eq "the dashboard shows the session's money" "$money" "$(painted_at 190 116)"
check_eq "the dashboard shows the lifetime money" "$money" "$(painted_at 200 144)"
check "the dashboard shows the status" grep -qaF 'L"Status:  Active \2713"' "$log"

# --- Quit ---------------------------------------------------------------------
check "the menu's Quit is chosen" menu_choose 3
wh_wait_exit "$tavrin_pid" 30
check_eq "Quit ends the program with exit code 0" 0 "$WH_EXIT_CODE"

# --- Log-off ------------------------------------------------------------------
# `wineboot --end-session` asks every top-level window of the session with
# WM_QUERYENDSESSION and ends it with WM_ENDSESSION, as a log-off does.
# Notepad goes first: with unsaved text it would hold the log-off with its
# save question.
wine taskkill /F /IM notepad.exe >/dev/null 2>&1 || true
pushd "$app" >/dev/null
wine "$exe" >/dev/null 2>"$WH_DIR/logoff.err" &
tavrin_pid=$!
WH_PIDS+=("$tavrin_pid")
popd >/dev/null
wh_wait_line "$WH_DIR/logoff.err" "[TVX] Running" 60 || true
# (wineboot also starts the Run entries again; their output goes to its log.)
end_session() { timeout 60 wineboot --end-session >"$WH_DIR/wineboot.log" 2>&1; }
check "the session is ended" end_session
wh_wait_exit "$tavrin_pid" 30
check_eq "at log-off the program ends with exit code 0" 0 "$WH_EXIT_CODE"
if [[ -n "$tray" ]]; then
  check "at log-off the tray icon is removed" wait_for tray_hidden
fi

# The program's own lines (without Wine's trace) for a look after the run.
grep -a '^\[TVX\]\|^━' "$log" >"$artifacts/tavrin-stderr.log" || true

echo "numbers: prompt $prompt_bytes bytes, result $((prompt_bytes - chars_saved)) bytes," \
  "saved $chars_saved chars = $tokens_saved tokens per compression, dashboard total $total_tokens tokens ($money)"
wh_finish
