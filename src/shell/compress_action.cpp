#include "shell/compress_action.h"

#include <array>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "shell/constants.h"
#include "shell/utf16.h"
#include "text/unicode_text.h"

namespace tavrin::shell {

// The user's clipboard that a detached task is to put back, and the
// clipboard sequence number right after our last write: if the number has
// moved, someone copied something newer and the restore must not undo it.
// Touched only while the clipboard is open, so the main thread and the task
// never race on it; the mutex is for the memory between the two threads.
struct PendingRestore {
  std::mutex mutex;
  bool active = false;
  std::uint64_t generation = 0;  // which task owns the pending restore
  std::shared_ptr<const Clipboard::Snapshot> saved;
  std::uint32_t written_sequence = 0;
};

namespace {

using Snapshot = Clipboard::Snapshot;

constexpr std::uint32_t kRestoreDelayMs = 600;

// Holds the clipboard open for one operation. Opening is retried for a
// short bounded time: a clipboard viewer or the target application often
// has it open for a moment, and a single failed try would lose data.
class OpenClipboard {
 public:
  OpenClipboard(Clipboard& clipboard, Timing& timing) : clipboard_(clipboard) {
    for (int attempt = 1; attempt <= kClipboardOpenAttempts; ++attempt) {
      if (clipboard_.open()) {
        open_ = true;
        return;
      }
      if (attempt < kClipboardOpenAttempts) timing.sleep_ms(kClipboardRetryMs);
    }
  }
  ~OpenClipboard() {
    if (open_) clipboard_.close();
  }
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;
  explicit operator bool() const { return open_; }

 private:
  Clipboard& clipboard_;
  bool open_ = false;
};

// The clipboard's text for the pipeline (unpaired surrogates become
// U+FFFD); empty text counts as none.
std::optional<std::string> read_clipboard_text(Clipboard& clipboard, Timing& timing) {
  OpenClipboard open(clipboard, timing);
  if (!open) return std::nullopt;
  const std::optional<std::u16string> units = clipboard.text();
  if (!units || units->empty()) return std::nullopt;
  return utf16_to_utf8(*units);
}

// Puts `text` on the clipboard; `sequence` receives the clipboard's
// sequence number right after, read while it is still open.
bool write_clipboard_text(Clipboard& clipboard, Timing& timing, std::string_view text,
                          std::uint32_t* sequence) {
  const std::u16string units = utf8_to_utf16(text);
  bool ok = false;
  {
    OpenClipboard open(clipboard, timing);
    if (open) {
      clipboard.empty();
      ok = clipboard.set_text(units);
    }
  }
  // Read once the clipboard is closed: the system may add synthesised
  // formats at close (Wine does), which moves the number once more.
  *sequence = clipboard.sequence_number();
  return ok;
}

void empty_clipboard(Clipboard& clipboard, Timing& timing) {
  OpenClipboard open(clipboard, timing);
  if (open) clipboard.empty();
}

void restore_clipboard(Clipboard& clipboard, Timing& timing, const Snapshot& saved) {
  OpenClipboard open(clipboard, timing);
  if (open) (void)clipboard.restore(saved);
}

// The detached task's body: put the user's clipboard back unless a newer
// action took the restore over or someone copied something meanwhile. If
// the clipboard cannot be opened the restore stays pending, so the next
// action still starts from the user's content.
void run_pending_restore(Clipboard& clipboard, Timing& timing, PendingRestore& pending,
                         std::uint64_t generation) {
  OpenClipboard open(clipboard, timing);
  if (!open) return;
  std::lock_guard lock(pending.mutex);
  if (!pending.active || pending.generation != generation) return;
  if (clipboard.sequence_number() == pending.written_sequence) (void)clipboard.restore(*pending.saved);
  pending.active = false;
  pending.saved.reset();
}

bool is_blank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = 0;
    pos += text::decode_char(text, pos, &c);
    if (!text::is_white_space(c)) return false;
  }
  return true;
}

constexpr KeyEvent down(std::uint16_t vk) { return KeyEvent{vk, false}; }
constexpr KeyEvent up(std::uint16_t vk) { return KeyEvent{vk, true}; }

}  // namespace

CompressAction::CompressAction(Clipboard& clipboard, Keyboard& keyboard, Timing& timing, Process& process,
                               Pipeline pipeline)
    : clipboard_(clipboard),
      keyboard_(keyboard),
      timing_(timing),
      process_(process),
      pipeline_(std::move(pipeline)),
      pending_(std::make_shared<PendingRestore>()) {}

CompressAction::~CompressAction() = default;

std::optional<CompressResult> CompressAction::compress_selection(const Config& config) {
  const auto release_ctrl_keys = [&] {
    for (const std::uint16_t vk : {win::vk_lcontrol, win::vk_rcontrol, win::vk_control}) {
      const std::array<KeyEvent, 1> event{up(vk)};
      keyboard_.send_input(event);
    }
  };
  const auto send_ctrl = [&](std::uint16_t letter) {
    const std::array<KeyEvent, 4> events{down(win::vk_control), down(letter), up(letter), up(win::vk_control)};
    keyboard_.send_input(events);
  };
  const auto wait = [&](std::uint32_t ms) { timing_.sleep_ms(ms); };

  process_.write_stderr("\n");
  std::string separator;
  for (int i = 0; i < 44; ++i) separator += "\u2501";
  process_.write_stderr(separator + "\n");
  process_.write_stderr("[TVX] Ctrl+Space fired\n");

  release_ctrl_keys();
  wait(30);

  // Save the user's whole clipboard. If a restore of an earlier action is
  // still pending and the clipboard still holds that action's text, the
  // user's content is the pending one, not our own compressed text: take it
  // over so that it is restored exactly once. If nothing can be saved, stop
  // before the clipboard is changed at all.
  std::shared_ptr<const Snapshot> saved;
  {
    OpenClipboard open(clipboard_, timing_);
    if (!open) return std::nullopt;
    std::lock_guard lock(pending_->mutex);
    if (pending_->active && clipboard_.sequence_number() == pending_->written_sequence) {
      saved = std::move(pending_->saved);
    } else {
      saved = clipboard_.snapshot();
    }
    pending_->active = false;
    pending_->saved.reset();
    if (!saved) return std::nullopt;
  }

  empty_clipboard(clipboard_, timing_);
  send_ctrl(win::vk_c);
  wait(80);
  std::optional<std::string> copied = read_clipboard_text(clipboard_, timing_);
  // Whether the text is the whole field (nothing usable was selected) or
  // only the user's selection: the paste goes back where the text came
  // from, so a compressed paragraph never wipes the rest of a document.
  bool whole_field = false;
  if (!copied || is_blank(*copied)) {
    whole_field = true;
    send_ctrl(win::vk_a);
    wait(50);
    send_ctrl(win::vk_c);
    wait(80);
    copied = read_clipboard_text(clipboard_, timing_);
    if (!copied || is_blank(*copied)) {
      restore_clipboard(clipboard_, timing_, *saved);
      return std::nullopt;
    }
  }

  process_.write_stderr("[TVX] Compressing " + std::to_string(copied->size()) + " chars\u2026\n");
  const PipelineResult result = pipeline_(*copied, config);
  // A text that compresses to nothing but white space ("Ok.", "Thanks!") is
  // left alone: pasting it would wipe the whole field.
  if (result.tokens_saved == 0 || is_blank(result.text)) {
    restore_clipboard(clipboard_, timing_, *saved);
    return std::nullopt;
  }

  std::uint32_t written_sequence = 0;
  if (!write_clipboard_text(clipboard_, timing_, result.text, &written_sequence)) {
    restore_clipboard(clipboard_, timing_, *saved);
    return std::nullopt;
  }
  // Selecting the whole field again is only right when the whole field was
  // taken; a selection is still active and the paste replaces just that.
  const auto select_source = [&] {
    if (!whole_field) return;
    send_ctrl(win::vk_a);
    wait(100);
  };
  wait(30);
  release_ctrl_keys();
  wait(40);
  select_source();
  empty_clipboard(clipboard_, timing_);
  send_ctrl(win::vk_c);
  wait(100);
  (void)write_clipboard_text(clipboard_, timing_, result.text, &written_sequence);
  wait(50);
  release_ctrl_keys();
  wait(40);
  select_source();
  send_ctrl(win::vk_v);
  wait(200);

  process_.write_stderr("[TVX] Done \u2014 saved " + std::to_string(result.tokens_saved) + " tokens (" +
                        std::to_string(result.chars_saved) + " chars)\n");

  std::uint64_t generation = 0;
  {
    std::lock_guard lock(pending_->mutex);
    generation = ++pending_->generation;
    pending_->active = true;
    pending_->saved = saved;
    pending_->written_sequence = written_sequence;
  }
  Clipboard& clipboard = clipboard_;
  Timing& timing = timing_;
  const bool started = timing_.run_detached(
      kRestoreDelayMs, [&clipboard, &timing, pending = pending_, generation] {
        run_pending_restore(clipboard, timing, *pending, generation);
      });
  if (!started) {
    // Without a thread the user's clipboard would never come back; give it
    // back here, after the same delay, at the cost of blocking the loop.
    timing_.sleep_ms(kRestoreDelayMs);
    run_pending_restore(clipboard_, timing_, *pending_, generation);
  }
  return CompressResult{result.tokens_saved, result.chars_saved};
}

void CompressAction::restore_pending_now() {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(pending_->mutex);
    if (!pending_->active) return;
    generation = pending_->generation;
  }
  run_pending_restore(clipboard_, timing_, *pending_, generation);
}

}  // namespace tavrin::shell
