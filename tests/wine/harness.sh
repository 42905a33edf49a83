# shellcheck shell=bash
# A small library for end-to-end tests of the Windows programs under Wine in
# a virtual X display. Source it, then:
#
#   wh_start             own Xvfb display and a throwaway WINEPREFIX (copied
#                        from a cached, initialised template), or skip (exit 0
#                        with a SKIP line) when Wine or Xvfb cannot start
#   wh_run_bg OUT ERR -- PROGRAM ARGS...   start a Windows program; its PID in
#                        WH_LAST_PID
#   wh_wait_exit PID [SECONDS]             its Windows exit code in WH_EXIT_CODE
#   wh_wait_line FILE TEXT [SECONDS]       wait until FILE has a line with TEXT
#   wh_wait_window NAME [SECONDS]          X window id of a window whose title
#                        contains NAME, in WH_WINDOW
#   wh_focus WINDOW, wh_key KEYS..., wh_type TEXT    keyboard through xdotool
#   wh_clip_set TEXT, wh_clip_get           the X CLIPBOARD selection, which
#                        Wine's clipboard follows
#   wh_screenshot WINDOW FILE               a PNG of one window
#   check NAME COMMAND...; check_eq NAME EXPECTED ACTUAL; wh_finish
#                        PASS/FAIL lines and the exit status of the test
#
# Every process started here is ended by the EXIT trap: the prefix's own
# wineserver (wineserver -k with that WINEPREFIX), the programs by PID and
# the Xvfb by its PID. Nothing else is touched.

WH_FAILED=0
WH_PASSED=0
WH_PIDS=()
WH_XVFB_PID=""
WH_DIR=""
WH_KEEP=${WH_KEEP:-0}  # 1: keep the temporary directory for a post-mortem
# Taken before wh_start points HOME into the run's directory.
WH_CACHE="${TAVRIN_CACHE:-$HOME/.cache/tavrin}"

wh_log() { echo "wine-harness: $*" >&2; }

wh_skip() {
  echo "SKIP: $*"
  exit 0
}

wh_cleanup() {
  local pid
  if [[ -n "${WINEPREFIX:-}" && -d "${WINEPREFIX:-}" ]]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  for pid in "${WH_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  if [[ -n "$WH_XVFB_PID" ]]; then
    kill "$WH_XVFB_PID" 2>/dev/null || true
    wait "$WH_XVFB_PID" 2>/dev/null || true
  fi
  if [[ -n "$WH_DIR" && "$WH_KEEP" != 1 ]]; then
    rm -rf "$WH_DIR"
  fi
}

# The Wine version, for keying the cached prefix template.
wh_wine_version() { wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' '_'; }

wh_start_xvfb() {
  local fd_file="$WH_DIR/display"
  # -displayfd: Xvfb picks a free display number itself and reports it, so
  # parallel runs never collide.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fd_file" >"$WH_DIR/xvfb.log" 2>&1 &
  WH_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    if [[ -s "$fd_file" ]]; then
      export DISPLAY=":$(head -n 1 "$fd_file")"
      if xdpyinfo >/dev/null 2>&1; then
        return 0
      fi
    fi
    kill -0 "$WH_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

# A fresh prefix for this run. `wineboot -i` takes a while, so an initialised
# template is kept in the cache (keyed by the Wine version) and copied.
wh_make_prefix() {
  local cache="$WH_CACHE"
  local template
  template="$cache/wine-prefix-$(wh_wine_version)"
  mkdir -p "$cache"
  (
    flock 9
    if [[ ! -f "$template/.complete" ]]; then
      wh_log "initialising a Wine prefix template (once)"
      rm -rf "$template"
      WINEPREFIX="$template" wineboot -i >/dev/null 2>&1 || exit 1
      WINEPREFIX="$template" wineserver -w >/dev/null 2>&1 || true
      touch "$template/.complete"
    fi
  ) 9>"$cache/wine-prefix.lock" || return 1
  export WINEPREFIX="$WH_DIR/prefix"
  cp -a "$template" "$WINEPREFIX"
}

wh_start() {
  local tool
  for tool in wine wineserver Xvfb xdotool xclip xdpyinfo; do
    command -v "$tool" >/dev/null 2>&1 || wh_skip "$tool is not installed (scripts/setup --windows installs it)"
  done
  WH_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-wine.XXXXXX")
  trap wh_cleanup EXIT
  # Wine's own files of this run stay inside the run's directory.
  export HOME="$WH_DIR/home"
  mkdir -p "$HOME"
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wh_start_xvfb || wh_skip "Xvfb could not start ($(tail -n 1 "$WH_DIR/xvfb.log" 2>/dev/null))"
  wh_make_prefix || wh_skip "Wine could not initialise a prefix"
  wine cmd /c exit 0 >/dev/null 2>&1 || wh_skip "Wine cannot run programs here"
  wh_log "display $DISPLAY, prefix $WINEPREFIX"
}

# The Windows path of a file inside the prefix's drive C.
wh_drive_c() { echo "$WINEPREFIX/drive_c"; }

wh_run_bg() { # OUT ERR -- PROGRAM ARGS...
  local out=$1 err=$2
  shift 3
  wine "$@" >"$out" 2>"$err" &
  WH_LAST_PID=$!
  WH_PIDS+=("$WH_LAST_PID")
}

# Waits for a background program of this shell and sets WH_EXIT_CODE to its
# exit code, or to "timeout" after SECONDS. Call it directly, not inside
# $(...): a subshell cannot wait for its parent's children.
wh_wait_exit() { # PID [SECONDS]
  local pid=$1 limit=${2:-30} i
  WH_EXIT_CODE=timeout
  for i in $(seq 1 $((limit * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      WH_EXIT_CODE=0
      wait "$pid" || WH_EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
}

wh_wait_line() { # FILE TEXT [SECONDS]
  local file=$1 text=$2 limit=${3:-20} i
  for i in $(seq 1 $((limit * 10))); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

wh_count_lines() { # FILE TEXT
  grep -cF -- "$2" "$1" 2>/dev/null || true
}

wh_wait_window() { # NAME [SECONDS]
  local name=$1 limit=${2:-30} i
  WH_WINDOW=""
  for i in $(seq 1 $((limit * 5))); do
    WH_WINDOW=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1 || true)
    [[ -n "$WH_WINDOW" ]] && return 0
    sleep 0.2
  done
  return 1
}

# Bare Xvfb has no window manager: windowactivate cannot work, but focusing
# the X window directly does.
wh_focus() { xdotool windowfocus --sync "$1" >/dev/null 2>&1 || xdotool windowfocus "$1"; sleep 0.3; }
wh_key() { xdotool key --clearmodifiers "$@"; }
wh_type() { xdotool type --delay 15 -- "$1"; }

# xclip stays behind as the selection's owner until someone else copies; its
# output must not hold a caller's $(...) open meanwhile.
wh_clip_set() { printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1; }
wh_clip_get() { timeout 5 xclip -selection clipboard -o 2>/dev/null || true; }

# ImageMagick's `import -window ID` can wait forever on a window of Wine's,
# so the whole screen is grabbed and cut to the window's geometry.
wh_screenshot() { # WINDOW FILE
  mkdir -p "$(dirname "$2")"
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || true
  if [[ -n "${WIDTH:-}" && -n "${HEIGHT:-}" ]]; then
    timeout 30 import -display "$DISPLAY" -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
  else
    timeout 30 import -display "$DISPLAY" -window root "$2"
  fi
}

check() { # NAME COMMAND...
  local name=$1
  shift
  if "$@"; then
    echo "PASS: $name"
    WH_PASSED=$((WH_PASSED + 1))
  else
    echo "FAIL: $name"
    WH_FAILED=$((WH_FAILED + 1))
  fi
}

check_eq() { # NAME EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    echo "PASS: $1"
    WH_PASSED=$((WH_PASSED + 1))
  else
    echo "FAIL: $1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
    WH_FAILED=$((WH_FAILED + 1))
  fi
}

wh_finish() {
  echo "$WH_PASSED passed, $WH_FAILED failed"
  [[ $WH_FAILED -eq 0 ]]
}
