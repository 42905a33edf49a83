// The compress action on the simulated desktop: the exact key sequences,
// waits and log lines, every way it can end without pasting, and the
// clipboard coming back exactly as the user had it, once, and never over a
// newer copy.
#include "shell/compress_action.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/constants.h"
#include "shell/utf16.h"
#include "sim_desktop.h"

namespace tavrin::shell {
namespace {

using sim::ClipboardContent;
using testing::ElementsAre;
using testing::ElementsAreArray;

using sim::collapse_spaces;

using Keys = std::vector<std::vector<KeyEvent>>;

Keys release_ctrl() {
  return {{{win::vk_lcontrol, true}}, {{win::vk_rcontrol, true}}, {{win::vk_control, true}}};
}
std::vector<KeyEvent> ctrl(std::uint16_t letter) {
  return {{win::vk_control, false}, {letter, false}, {letter, true}, {win::vk_control, true}};
}
Keys concat(std::initializer_list<Keys> parts) {
  Keys out;
  for (const Keys& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::string kStartLines = "\n" + [] {
  std::string s;
  for (int i = 0; i < 44; ++i) s += "\u2501";
  return s;
}() + "\n[TVX] Ctrl+Space fired\n";

// The keys and waits after the compressed text went on the clipboard: over
// the whole field when the whole field was taken, else over the selection,
// which is still active.
const Keys kPasteKeys = concat({release_ctrl(), {ctrl(win::vk_a)}, {ctrl(win::vk_c)}, release_ctrl(),
                                {ctrl(win::vk_a)}, {ctrl(win::vk_v)}});
const std::vector<std::uint32_t> kPasteWaits{30, 40, 100, 100, 50, 40, 100, 200};
const Keys kSelectionPasteKeys = concat({release_ctrl(), {ctrl(win::vk_c)}, release_ctrl(), {ctrl(win::vk_v)}});
const std::vector<std::uint32_t> kSelectionPasteWaits{30, 40, 100, 50, 40, 200};

class CompressAction_ : public testing::Test {
 protected:
  void SetUp() override { sim.clipboard_content = user_clipboard; }

  std::vector<std::uint32_t> concat_waits(std::initializer_list<std::vector<std::uint32_t>> parts) {
    std::vector<std::uint32_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  sim::SimDesktop sim;
  Config config;
  CompressAction action{sim, sim, sim, sim, collapse_spaces};
  // Text plus a picture and rich text: all of it must come back.
  const ClipboardContent user_clipboard{u"user's text", {{sim::cf_dib, "BM-pixels"}, {sim::cf_rtf, "{\\rtf1 x}"}}};
};

// A selection is compressed and pasted over itself: the rest of the
// document stays as it was.
TEST_F(CompressAction_, SelectionIsReplacedByItsCompressedText) {
  const std::string field = "head   text   before  a        b  tail";
  const std::size_t start = field.find("a        b");
  sim.set_field(field, start, start + 10);
  ASSERT_EQ(sim.selected_text(), "a        b");

  const std::optional<CompressResult> result = action.compress_selection(config);

  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->chars_saved, 7u);
  EXPECT_EQ(result->tokens_saved, 1u);
  EXPECT_EQ(sim.field->text, "head   text   before  a b  tail");
  EXPECT_EQ(sim.key_calls, concat({release_ctrl(), {ctrl(win::vk_c)}, kSelectionPasteKeys}));
  EXPECT_EQ(sim.waits, concat_waits({{30, 80}, kSelectionPasteWaits}));
  std::uint32_t total = 0;
  for (std::uint32_t w : sim.waits) total += w;
  EXPECT_EQ(total, 570u);
  EXPECT_EQ(sim.stderr_text, kStartLines + "[TVX] Compressing 10 chars\u2026\n[TVX] Done \u2014 saved 1 tokens (7 chars)\n");

  // The compressed text stays on the clipboard for 600 ms, then the user's
  // whole clipboard is back.
  EXPECT_EQ(sim.clipboard_content.text, u"a b");
  sim.advance(599);
  EXPECT_EQ(sim.clipboard_content.text, u"a b");
  sim.advance(1);
  EXPECT_EQ(sim.clipboard_content, user_clipboard);
  EXPECT_EQ(sim.restores, 1);
  EXPECT_TRUE(sim.task_waits.empty());
  EXPECT_EQ(sim.misuse, 0);
}

// Nothing selected and a selection of white space alone both fall back to
// select-all and compress the whole field.
TEST_F(CompressAction_, NothingUsableSelectedFallsBackToTheWholeField) {
  struct Row {
    const char* name;
    std::size_t start, end;
  };
  for (const Row row : {Row{"nothing", 3, 3}, Row{"spaces", 1, 4}, Row{"line_breaks", 12, 15}}) {
    SCOPED_TRACE(row.name);
    sim::SimDesktop s;
    s.clipboard_content = user_clipboard;
    s.set_field("x        y  \n\t\n z", row.start, row.end);
    CompressAction a{s, s, s, s, collapse_spaces};

    const std::optional<CompressResult> result = a.compress_selection(config);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(s.field->text, "x y \n\t\n z");
    EXPECT_EQ(s.key_calls, concat({release_ctrl(), {ctrl(win::vk_c)}, {ctrl(win::vk_a)}, {ctrl(win::vk_c)},
                                   kPasteKeys}));
    EXPECT_EQ(s.waits, concat_waits({{30, 80, 50, 80}, kPasteWaits}));
    std::uint32_t total = 0;
    for (std::uint32_t w : s.waits) total += w;
    EXPECT_EQ(total, 900u);
    s.advance(600);
    EXPECT_EQ(s.clipboard_content, user_clipboard);
  }
}

// Every way of ending without a paste puts the user's clipboard back at
// once and leaves the field as it was.
TEST_F(CompressAction_, EndsWithoutPastingAndRestoresAtOnce) {
  struct Row {
    const char* name;
    std::optional<std::string> field;  // nullopt: focus on a window without text
    int fail_set_texts;
    std::string log_after_start;
    std::vector<std::uint32_t> waits;
  };
  const std::vector<Row> rows{
      {"no_text_window", std::nullopt, 0, "", {30, 80, 50, 80}},
      {"blank_field", "  \n\u3000 ", 0, "", {30, 80, 50, 80}},
      {"saves_0_bytes", "abc def", 0, "[TVX] Compressing 7 chars\u2026\n", {30, 80, 50, 80}},
      {"saves_1_byte", "a  b", 0, "[TVX] Compressing 4 chars\u2026\n", {30, 80, 50, 80}},
      {"saves_3_bytes", "a    b", 0, "[TVX] Compressing 6 chars\u2026\n", {30, 80, 50, 80}},
      {"write_fails", "a     b", 1, "[TVX] Compressing 7 chars\u2026\n", {30, 80, 50, 80}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::SimDesktop s;
    s.clipboard_content = user_clipboard;
    if (row.field) s.set_field(*row.field, 0, 0);
    s.fail_next_set_texts = row.fail_set_texts;
    CompressAction a{s, s, s, s, collapse_spaces};

    EXPECT_FALSE(a.compress_selection(config).has_value());

    EXPECT_EQ(s.clipboard_content, user_clipboard);
    EXPECT_EQ(s.restores, 1);
    if (row.field) {
      EXPECT_EQ(s.field->text, *row.field);
    }
    EXPECT_EQ(s.stderr_text, kStartLines + row.log_after_start);
    EXPECT_EQ(s.waits, row.waits);
    EXPECT_EQ(s.key_calls.size(), 6u);  // release Ctrl (3 calls), Ctrl+C, Ctrl+A, Ctrl+C: no paste
    EXPECT_EQ(s.pending_tasks(), 0u);
  }
}

TEST_F(CompressAction_, FourBytesSavedIsOneTokenAndPastes) {
  sim.set_field("a     b", 0, 7);
  const std::optional<CompressResult> result = action.compress_selection(config);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->tokens_saved, 1u);
  EXPECT_EQ(result->chars_saved, 4u);
  EXPECT_EQ(sim.field->text, "a b");
}

TEST_F(CompressAction_, LogCountsBytesOfUtf8) {
  sim.set_field("caf\u00e9        cr\u00e8me", 0, 0);  // 2 bytes per accented letter
  ASSERT_TRUE(action.compress_selection(config).has_value());
  EXPECT_THAT(sim.stderr_text, testing::HasSubstr("[TVX] Compressing 19 chars\u2026\n"));
  EXPECT_THAT(sim.stderr_text, testing::HasSubstr("[TVX] Done \u2014 saved 1 tokens (7 chars)\n"));
  EXPECT_EQ(sim.field->text, "caf\u00e9 cr\u00e8me");
}

// Data safety (issue 7): the user's clipboard comes back unit for unit, unpaired
// surrogates included, not with U+FFFD in their place.
TEST_F(CompressAction_, RestoresRawTextWithUnpairedSurrogates) {
  const std::u16string raw{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
  sim.clipboard_content = ClipboardContent{raw, {{sim::cf_hdrop, "C:\\file.txt"}}};
  sim.set_field("x       y", 0, 0);
  ASSERT_TRUE(action.compress_selection(config).has_value());
  sim.advance(600);
  EXPECT_EQ(sim.clipboard_content.text, raw);
  EXPECT_EQ(sim.clipboard_content.other.at(sim::cf_hdrop), "C:\\file.txt");
}

// The restore gives back exactly an empty clipboard, or one with an image
// and no text, instead of leaving our text there.
TEST_F(CompressAction_, RestoresClipboardsWithoutText) {
  for (const ClipboardContent& before :
       {ClipboardContent{}, ClipboardContent{std::nullopt, {{sim::cf_dib, "pixels"}}}, ClipboardContent{u"", {}}}) {
    sim::SimDesktop s;
    s.clipboard_content = before;
    s.set_field("x       y", 0, 0);
    CompressAction a{s, s, s, s, collapse_spaces};
    ASSERT_TRUE(a.compress_selection(config).has_value());
    s.advance(600);
    EXPECT_EQ(s.clipboard_content, before);
  }
}

// Wine synthesises CF_TEXT and friends when the clipboard closes, which moves
// the sequence number after our write: the restore must still happen.
TEST_F(CompressAction_, RestoresWhenTheSystemAddsFormatsAtClose) {
  sim.synthesise_formats_at_close = true;
  sim.set_field("x       y", 0, 0);
  ASSERT_TRUE(action.compress_selection(config).has_value());
  sim.advance(600);
  EXPECT_EQ(sim.clipboard_content, user_clipboard);
  EXPECT_EQ(sim.restores, 1);
}

// Data safety (issue 7): a newer copy made by the user before the restore is kept.
TEST_F(CompressAction_, RestoreNeverOverwritesANewerCopy) {
  sim.set_field("x       y", 0, 0);
  ASSERT_TRUE(action.compress_selection(config).has_value());
  sim.advance(250);
  sim.user_copy(u"copied meanwhile");
  sim.advance(1000);
  EXPECT_EQ(sim.clipboard_content.text, u"copied meanwhile");
  EXPECT_EQ(sim.restores, 0);
  EXPECT_EQ(sim.pending_tasks(), 0u);
}

// Data safety (issue 7): a second Ctrl+Space while the first restore is pending saves the
// user's content, not our compressed text, and the user's content is
// restored exactly once.
TEST_F(CompressAction_, SecondActionWhileRestorePendingKeepsTheUsersClipboard) {
  sim.set_field("first        text", 0, 0);
  ASSERT_TRUE(action.compress_selection(config).has_value());
  EXPECT_EQ(sim.field->text, "first text");
  sim.advance(100);  // the user types on and presses Ctrl+Space again
  sim.set_field("second        text", 0, 0);

  ASSERT_TRUE(action.compress_selection(config).has_value());
  // The first restore fell due during the second action's waits and did
  // nothing: the capture was not disturbed.
  EXPECT_EQ(sim.field->text, "second text");
  EXPECT_EQ(sim.restores, 0);
  EXPECT_EQ(sim.clipboard_content.text, u"second text");

  sim.advance(600);
  EXPECT_EQ(sim.clipboard_content, user_clipboard);
  EXPECT_EQ(sim.restores, 1);
  EXPECT_EQ(sim.pending_tasks(), 0u);
}

// When the second action ends without a paste, it gives back the user's
// content taken over from the pending restore.
TEST_F(CompressAction_, SecondActionThatPastesNothingRestoresTheUsersClipboard) {
  sim.set_field("first        text", 0, 0);
  ASSERT_TRUE(action.compress_selection(config).has_value());
  // The field now holds "first text"; compressing it again saves nothing.
  EXPECT_FALSE(action.compress_selection(config).has_value());
  EXPECT_EQ(sim.clipboard_content, user_clipboard);
  sim.advance(2000);
  EXPECT_EQ(sim.clipboard_content, user_clipboard);
  EXPECT_EQ(sim.restores, 1);
}

// A text that compresses to nothing (a lone "Ok." or "Thanks!") would wipe the
// field if pasted: the action ends as if nothing was saved.
TEST_F(CompressAction_, BlankResultLeavesTheFieldAndClipboardAlone) {
  for (const char* blank : {"", " \n "}) {
    SCOPED_TRACE(testing::PrintToString(blank));
    sim::SimDesktop s;
    s.clipboard_content = user_clipboard;
    s.set_field("Thanks so much!", 0, 0);
    CompressAction blanking{s, s, s, s, [blank](std::string_view text, const Config&) {
                              PipelineResult r;
                              r.text = blank;
                              r.chars_saved = text.size();
                              r.tokens_saved = 4;
                              r.passes = 1;
                              return r;
                            }};
    EXPECT_FALSE(blanking.compress_selection(config).has_value());
    EXPECT_EQ(s.field->text, "Thanks so much!");
    EXPECT_EQ(s.clipboard_content, user_clipboard);
    s.advance(2000);
    EXPECT_EQ(s.clipboard_content, user_clipboard);
    EXPECT_EQ(s.restores, 1);
  }
}

// Data safety (issue 7): a clipboard that is busy for a moment is retried.
TEST_F(CompressAction_, BusyClipboardIsRetriedBeforeSaving) {
  sim.set_field("x       y", 0, 9);
  sim.fail_next_opens = 3;
  ASSERT_TRUE(action.compress_selection(config).has_value());
  EXPECT_EQ(sim.waits, concat_waits({{30, kClipboardRetryMs, kClipboardRetryMs, kClipboardRetryMs, 80}, kSelectionPasteWaits}));
  sim.advance(600);
  EXPECT_EQ(sim.clipboard_content, user_clipboard);
}

// Data safety (issue 7): if the user's clipboard cannot be saved, nothing is changed:
// neither the clipboard nor the field, and no keys beyond releasing Ctrl.
TEST_F(CompressAction_, UnsavableClipboardStopsBeforeChangingAnything) {
  struct Row {
    const char* name;
    int fail_opens;
    bool fail_snapshot;
  };
  for (const Row row : {Row{"stays_busy", 1000, false}, Row{"snapshot_fails", 0, true}}) {
    SCOPED_TRACE(row.name);
    sim::SimDesktop s;
    s.clipboard_content = user_clipboard;
    s.set_field("x       y", 0, 0);
    s.fail_next_opens = row.fail_opens;
    s.fail_snapshot = row.fail_snapshot;
    const std::uint32_t sequence = s.sequence;
    CompressAction a{s, s, s, s, collapse_spaces};

    EXPECT_FALSE(a.compress_selection(config).has_value());

    EXPECT_EQ(s.clipboard_content, user_clipboard);
    EXPECT_EQ(s.sequence, sequence);
    EXPECT_EQ(s.field->text, "x       y");
    EXPECT_EQ(s.key_calls, release_ctrl());
    EXPECT_EQ(s.stderr_text, kStartLines);
  }
  sim::SimDesktop s;
  s.fail_next_opens = 1000;
  CompressAction a{s, s, s, s, collapse_spaces};
  (void)a.compress_selection(config);
  EXPECT_EQ(s.open_attempts, kClipboardOpenAttempts);  // bounded
}

// A restore that cannot open the clipboard stays pending, so the next
// action still saves the user's content rather than our text.
TEST_F(CompressAction_, RestoreThatFindsTheClipboardBusyStaysPending) {
  sim.set_field("first        text", 0, 0);
  ASSERT_TRUE(action.compress_selection(config).has_value());
  sim.fail_next_opens = kClipboardOpenAttempts;
  sim.advance(600);
  EXPECT_EQ(sim.clipboard_content.text, u"first text");
  EXPECT_EQ(sim.task_waits.size(), static_cast<std::size_t>(kClipboardOpenAttempts - 1));

  sim.set_field("second        text", 0, 0);
  ASSERT_TRUE(action.compress_selection(config).has_value());
  sim.advance(600);
  EXPECT_EQ(sim.clipboard_content, user_clipboard);
}

// Without a thread the restore runs on the spot after the same delay.
TEST_F(CompressAction_, RestoreRunsInlineWhenNoThreadCanStart) {
  sim.fail_detached = true;
  sim.set_field("x       y", 0, 9);
  ASSERT_TRUE(action.compress_selection(config).has_value());
  EXPECT_EQ(sim.waits, concat_waits({{30, 80}, kSelectionPasteWaits, {600}}));
  EXPECT_EQ(sim.clipboard_content, user_clipboard);
  EXPECT_EQ(sim.field->text, "x y");
}

// With the real engine, once the whitespace cleaner has landed.
TEST(CompressActionWithEngine, CompressesThroughRunPipeline) {
  Config config;
  config.pipeline.enabled_stages = {"whitespace_cleaner"};
  config.whitespace_cleaner.collapse_multiple_spaces = true;
  config.whitespace_cleaner.strip_leading_trailing = true;
  if (run_pipeline("a        b", config).text == "a        b") {
    GTEST_SKIP() << "the whitespace cleaner does not collapse spaces yet";
  }
  sim::SimDesktop sim;
  sim.clipboard_content = ClipboardContent{u"mine", {}};
  sim.set_field("Please   look   at   this          now", 0, 0);
  CompressAction action{sim, sim, sim, sim};
  const std::optional<CompressResult> result = action.compress_selection(config);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(sim.field->text, "Please look at this now");
  EXPECT_EQ(result->chars_saved, 15u);
  EXPECT_EQ(result->tokens_saved, 3u);
  sim.advance(600);
  EXPECT_EQ(sim.clipboard_content.text, u"mine");
}

}  // namespace
}  // namespace tavrin::shell
