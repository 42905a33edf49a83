#include "engine/code_guard.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/regex.h"
#include "text/unicode_text.h"

namespace tavrin::code_guard {
namespace {

// "[\s\S]" is the portable spelling of "any character, line breaks
// included"; the engine's own spelling is the dot with the s flag.
std::string rewrite_any_character(std::string_view pattern) {
  constexpr std::string_view kPortable = "[\\s\\S]";
  constexpr std::string_view kNative = "(?s:.)";
  std::string out;
  out.reserve(pattern.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = pattern.find(kPortable, pos);
    if (hit == std::string_view::npos) break;
    out.append(pattern.substr(pos, hit - pos));
    out.append(kNative);
    pos = hit + kPortable.size();
  }
  out.append(pattern.substr(pos));
  return out;
}

std::string make_placeholder(const CodeGuardConfig& section, std::size_t number) {
  return section.placeholder_prefix + std::to_string(number) + section.placeholder_suffix;
}

// The leftmost non-empty match at or after `start`. An empty match cuts
// nothing out, and replacing it by a placeholder would offer the same empty
// match again for ever, so empty matches are passed over: the search goes on
// one character further.
std::optional<regex::Span> find_non_empty(const regex::Pattern& pattern, std::string_view text,
                                          std::size_t start) {
  while (start <= text.size()) {
    const auto match = pattern.find(text, start);
    if (!match) return std::nullopt;
    const regex::Span span = match->span();
    if (span.end > span.begin) return span;
    if (span.begin >= text.size()) return std::nullopt;
    char32_t ignored = 0;
    start = span.begin + text::decode_char(text, span.begin, &ignored);
  }
  return std::nullopt;
}

// The working text and where the placeholders made so far stand in it,
// in text order.
struct Working {
  std::string text;
  std::vector<regex::Span> placeholders;
};

// True when [begin, end) cuts through one of the placeholders (takes part
// of it but not all of it) from `first` on. Such a cut would leave neither
// piece restorable on its own.
bool cuts_a_placeholder(const std::vector<regex::Span>& placeholders, std::size_t first, std::size_t begin,
                        std::size_t end) {
  for (std::size_t i = first; i < placeholders.size() && placeholders[i].begin < end; ++i) {
    const regex::Span& p = placeholders[i];
    if (p.end <= begin) continue;
    if (p.begin < begin || p.end > end) return true;
  }
  return false;
}

// Applies one compiled entry to the whole working text.
//
// After each cut the search goes on right after the placeholder just made
// instead of at the start of the text. For every pattern that cannot match
// text containing its own placeholders the two give the same matches (a new
// match before the cut would have to reach into the placeholder), and this
// way a pattern that does match its own placeholder (runs of word
// characters with an underscore prefix, digits with a digit-free prefix)
// cannot loop for ever, and the cost stays linear in the text.
//
// A match may hold earlier placeholders whole (the segment then nests them
// and restore puts them back inside it), but a match that takes only part
// of one is passed over, and the search goes on one character further.
Working protect_with(const regex::Pattern& pattern, const Working& in, const CodeGuardConfig& section,
                     std::size_t& counter, std::map<std::string, std::string>& segments) {
  const std::string_view text = in.text;
  Working out;
  out.text.reserve(text.size());
  std::size_t pos = 0;         // text before pos has been copied or cut
  std::size_t next_old = 0;    // first placeholder of `in` not yet carried over
  std::size_t search_from = 0;
  auto carry_text_up_to = [&](std::size_t end) {
    for (; next_old < in.placeholders.size() && in.placeholders[next_old].end <= end; ++next_old) {
      const regex::Span& p = in.placeholders[next_old];
      const std::size_t begin = out.text.size() + (p.begin - pos);
      out.placeholders.push_back({begin, begin + (p.end - p.begin)});
    }
    out.text.append(text.substr(pos, end - pos));
    pos = end;
  };
  while (auto span = find_non_empty(pattern, text, search_from)) {
    if (cuts_a_placeholder(in.placeholders, next_old, span->begin, span->end)) {
      char32_t ignored = 0;
      search_from = span->begin + text::decode_char(text, span->begin, &ignored);
      continue;
    }
    carry_text_up_to(span->begin);
    while (next_old < in.placeholders.size() && in.placeholders[next_old].end <= span->end) ++next_old;  // nested
    std::string placeholder = make_placeholder(section, counter++);
    out.placeholders.push_back({out.text.size(), out.text.size() + placeholder.size()});
    out.text.append(placeholder);
    segments.insert_or_assign(std::move(placeholder), std::string(text.substr(span->begin, span->end - span->begin)));
    pos = span->end;
    search_from = pos;
  }
  carry_text_up_to(text.size());
  return out;
}

// Placeholders ordered oldest first: a longer key has more digits, and keys
// of the same length compare as their numbers do, since they share the
// prefix and the suffix. The same order is well defined for any map.
bool older(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Puts segments back in one scan of the text instead of one scan per
// placeholder, newest placeholder first: where two could match at the same
// place ("P1" and "P10" with an empty suffix) the newer, longer one wins,
// and a segment that holds older placeholders (a later pattern matched
// across an earlier placeholder) has them put back inside it, while newer
// placeholders inside it stay as they are. This is what replacing every
// occurrence of each placeholder, newest first, gives, except where such a
// replacement would make a new placeholder out of a segment's edge and the
// text beside it; since protect never cuts through a placeholder, that can
// only happen when the user's own text holds pieces of placeholders.
class Restorer {
 public:
  explicit Restorer(const std::map<std::string, std::string>& segments) {
    keys_.reserve(segments.size());
    for (const auto& entry : segments) {
      if (!entry.first.empty()) keys_.push_back(&entry);
    }
    std::sort(keys_.begin(), keys_.end(), [](const auto* a, const auto* b) { return older(a->first, b->first); });
    for (std::size_t rank = 0; rank < keys_.size(); ++rank) {
      const std::string& key = keys_[rank]->first;
      rank_of_.emplace(std::string_view(key), rank);
      first_bytes_[static_cast<unsigned char>(key[0])] = true;
      if (std::find(lengths_.begin(), lengths_.end(), key.size()) == lengths_.end()) lengths_.push_back(key.size());
    }
    std::sort(lengths_.begin(), lengths_.end(), std::greater<>());
    // Oldest first, so that every segment is restored with the older
    // placeholders already expanded.
    expanded_.reserve(keys_.size());
    for (std::size_t rank = 0; rank < keys_.size(); ++rank) {
      expanded_.push_back(expand(keys_[rank]->second, rank));
    }
  }

  [[nodiscard]] std::string run(std::string_view text) const { return expand(text, keys_.size()); }

 private:
  // `text` with every placeholder of rank below `limit` replaced.
  [[nodiscard]] std::string expand(std::string_view text, std::size_t limit) const {
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      if (!first_bytes_[static_cast<unsigned char>(text[pos])]) {
        ++pos;
        continue;
      }
      const std::size_t rank = rank_at(text, pos, limit);
      if (rank == kNone) {
        ++pos;
        continue;
      }
      out.append(text.substr(copied, pos - copied));
      out.append(expanded_[rank]);
      pos += keys_[rank]->first.size();
      copied = pos;
    }
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
  }

  // The newest placeholder of rank below `limit` that starts at `pos`.
  [[nodiscard]] std::size_t rank_at(std::string_view text, std::size_t pos, std::size_t limit) const {
    for (const std::size_t length : lengths_) {
      if (length > text.size() - pos) continue;
      const auto it = rank_of_.find(text.substr(pos, length));
      if (it != rank_of_.end() && it->second < limit) return it->second;
    }
    return kNone;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<const std::pair<const std::string, std::string>*> keys_;
  std::unordered_map<std::string_view, std::size_t> rank_of_;
  std::array<bool, 256> first_bytes_{};
  std::vector<std::size_t> lengths_;  // longest first
  std::vector<std::string> expanded_;
};

}  // namespace

ProtectedText protect(std::string_view text, const CodeGuardConfig& section) {
  ProtectedText result;
  Working working{std::string(text), {}};
  std::size_t counter = 0;
  for (const std::string& entry : section.block_patterns) {
    const auto pattern = regex::Pattern::compile(rewrite_any_character(entry));
    if (!pattern) continue;  // a pattern that does not compile is passed over silently
    working = protect_with(*pattern, working, section, counter, result.segments);
  }
  result.text = std::move(working.text);
  return result;
}

std::string restore(std::string_view text, const std::map<std::string, std::string>& segments) {
  if (segments.empty()) return std::string(text);
  return Restorer(segments).run(text);
}

}  // namespace tavrin::code_guard
