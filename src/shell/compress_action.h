// What Ctrl+Space does: save the user's clipboard, copy the selection (or,
// failing that, the whole focused field), compress it, paste the result over
// what was copied (the selection, or the whole field) and give the user's
// clipboard back 600 ms later from a detached task. Keeps one thing between
// calls: the restore still pending.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "config/config.h"
#include "engine/pipeline.h"
#include "shell/platform.h"

namespace tavrin::shell {

struct CompressResult {
  std::uint64_t tokens_saved = 0;
  std::uint64_t chars_saved = 0;
};

// Opening the clipboard is tried this many times, this far apart, before it
// counts as failed: another program often holds it for a moment.
inline constexpr int kClipboardOpenAttempts = 10;
inline constexpr std::uint32_t kClipboardRetryMs = 10;

struct PendingRestore;  // shared with the detached restore task

// The compression itself; run_pipeline in the program.
using Pipeline = std::function<PipelineResult(std::string_view text, const Config& config)>;

class CompressAction {
 public:
  CompressAction(Clipboard& clipboard, Keyboard& keyboard, Timing& timing, Process& process,
                 Pipeline pipeline = run_pipeline);
  ~CompressAction();

  // The result of a pasted compression, or nullopt when nothing was pasted.
  // Runs on the main thread, no lock held.
  std::optional<CompressResult> compress_selection(const Config& config);

  // Gives the user's clipboard back at once if a restore is still pending:
  // the program is ending, and the detached task would die with it.
  void restore_pending_now();

 private:
  Clipboard& clipboard_;
  Keyboard& keyboard_;
  Timing& timing_;
  Process& process_;
  Pipeline pipeline_;
  std::shared_ptr<PendingRestore> pending_;
};

}  // namespace tavrin::shell
