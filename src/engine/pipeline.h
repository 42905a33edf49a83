// The compression engine's entry point: protects code blocks, runs the
// enabled stages in their fixed order for up to three passes, restores the
// blocks and counts what was saved. Never fails; keeps nothing between runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/config.h"

namespace tavrin {

struct PipelineResult {
  std::string text;
  std::uint64_t chars_saved = 0;   // bytes of UTF-8, never negative
  std::uint64_t tokens_saved = 0;  // chars_saved / 4, rounded down
  std::uint64_t passes = 0;        // 1, 2 or 3
};

[[nodiscard]] PipelineResult run_pipeline(std::string_view text, const Config& config);

}  // namespace tavrin
