// The regular-expression dialect every configured pattern is written in,
// on PCRE2: Perl-like syntax, always Unicode (\w \d \s \b Unicode-aware),
// inline flags such as (?i) (simple case folding) and (?s), lazy quantifiers,
// leftmost-first matching. Defaults: case-sensitive, dot does not match
// "\n", ^ and $ only at the very start and end of the text unless (?m).
// No look-around, back-references, atomic groups, possessive quantifiers,
// recursion, conditionals, \K, callouts or backtracking verbs: such a
// pattern fails to compile. Backtracking is bounded; a search that hits the
// bound counts as no match. Nothing here throws.
//
// Details of the dialect: a word character is a letter, decimal digit,
// combining mark or connector punctuation, and \b, \B, \b{start},
// \b{end}, \< and \> use that set; \s is the White_Space property;
// [[:alpha:]] and the other POSIX classes are ASCII-only; \p{...} takes
// short and long property names. In a group repeated without an upper
// bound, an extra iteration that matches the empty text does not count, so
// captures keep the last iteration that matched something. Ill-formed UTF-8
// in a searched text matches nothing but does no harm.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::regex {

// A half-open byte range [begin, end) of the searched text.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// One match: groups[0] is the whole match; groups[k] is capture group k, or
// nullopt when that group did not take part.
struct Match {
  std::vector<std::optional<Span>> groups;
  [[nodiscard]] Span span() const { return *groups[0]; }
};

// How a replacement text is used.
enum class Substitution {
  literal,  // put in exactly as written
  group1,   // the text of capture group 1; empty when it did not take part
};

// What a search of a text that may go on past its end found: a match
// decided within the text, or an attempt that reached the end of the text
// undecided (its outcome depends on what follows).
struct OpenMatch {
  bool undecided = false;
  Span span;  // the match; for an undecided attempt, from its start to the end of the text
};

class Pattern {
 public:
  // Compiles `pattern`; nullopt when it is not in the dialect or does not
  // compile. `case_insensitive` is the same as a leading "(?i)". Compiled
  // code is kept by source for the life of the process, so compiling the
  // same pattern again (every run of a configuration does) costs a lookup;
  // any thread may compile and search.
  // Example: Pattern::compile("(?i)\\bhello\\b")
  [[nodiscard]] static std::optional<Pattern> compile(std::string_view pattern,
                                                      bool case_insensitive = false);

  // The leftmost match starting at or after byte `start`, or nullopt.
  [[nodiscard]] std::optional<Match> find(std::string_view text, std::size_t start = 0) const;

  // As find, for a text that may go on past its end: the leftmost attempt
  // at or after `start` that either matches without looking past the end,
  // or reaches the end undecided. nullopt when every attempt from `start`
  // on fails whatever follows. An attempt that hits the backtracking bound
  // counts as undecided at `start`.
  [[nodiscard]] std::optional<OpenMatch> find_open(std::string_view text, std::size_t start = 0) const;

  // True when the pattern matches anywhere in `text`.
  [[nodiscard]] bool matches(std::string_view text) const;

  // Every non-overlapping match, left to right; an empty match right where
  // the previous match ended is skipped.
  [[nodiscard]] std::vector<Match> find_all(std::string_view text) const;

  // Replaces the first match / every match (as find_all sees them).
  [[nodiscard]] std::string replace_first(std::string_view text, std::string_view replacement,
                                          Substitution how = Substitution::literal) const;
  [[nodiscard]] std::string replace_all(std::string_view text, std::string_view replacement,
                                        Substitution how = Substitution::literal) const;

  Pattern(Pattern&&) noexcept;
  Pattern& operator=(Pattern&&) noexcept;
  ~Pattern();

  struct Impl;  // the compiled pattern, shared by every Pattern of the same source

 private:
  explicit Pattern(std::shared_ptr<const Impl> impl);
  std::shared_ptr<const Impl> impl_;
};

// A pattern that matches `text` literally: every character matches itself.
[[nodiscard]] std::string escape(std::string_view text);

}  // namespace tavrin::regex
