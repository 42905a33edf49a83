/*
 * Checks what the launcher decides without opening a window or starting a process. The tests hand
 * the launcher functions a fake platform that appends one text line per recorded call and answers
 * from public fields. A test sets those fields, calls a function or passes one message to
 * handle_message, and then usually compares the whole call list, so an extra, missing or reordered
 * call fails it. The list grows over the life of a fake, so a test that reuses one must clear it
 * or expect the earlier lines too. Path, argument and command helpers are compared by return
 * value.
 */
#include "launcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "update_page.h"

namespace tavrin::launcher {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Joins with a bar and adds no quotes, so the borders between arguments stay visible: in
// tasklist|/FI|IMAGENAME eq tavrin.exe|/NH the spaces belong to one argument. A command without
// arguments gives just the program.
std::string join(const Command& c) {
  std::string s = c.program;
  for (const auto& a : c.arguments) s += "|" + a;
  return s;
}

// Pads to eight upper-case digits, so 0x10 prints as 0x00000010. That is ten characters and the
// terminator, which fits the buffer.
std::string hex(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", v);
  return buffer;
}

// Records every call as one line; answers from its fields.
class FakePlatform : public LauncherPlatform {
 public:
  // An empty string is a tasklist that ran and printed nothing, while std::nullopt makes
  // run_captured itself return nothing. The default therefore reads as not running.
  std::optional<std::string> tasklist_output = "";  // std::nullopt: cannot start
  std::string tasklist_error;                        // its standard error
  std::string exe_path = "C:\\Tavrin\\TavrinLauncher.exe";
  // Paths that exist, matched as exact strings. A test that adds none sees each lookup fail.
  std::set<std::string> files;
  int message_box_answer = 1;  // IDOK
  std::vector<std::string> calls;

  std::optional<CapturedOutput> run_captured(const Command& command) override {
    // Recorded before the answer is chosen, so a tasklist that cannot start still appears in the
    // list.
    calls.push_back("run " + join(command));
    if (command.program != "tasklist") return CapturedOutput{"SUCCESS", ""};
    if (!tasklist_output) return std::nullopt;
    return CapturedOutput{*tasklist_output, tasklist_error};
  }
  void start_detached(const Command& command) override { calls.push_back("start " + join(command)); }
  bool file_exists(const std::string& path) override {
    calls.push_back("exists " + path);
    return files.contains(path);
  }
  // Leaves no line in calls, so the expected lists do not pin when or how often the path is asked
  // for.
  std::string executable_path() override { return exe_path; }
  // Reduces the owner to none or window and puts text and caption in brackets, so that their ends
  // show in the expected strings. Each box gets the same answer until the test changes the field.
  int show_message_box(const MessageBoxSpec& box) override {
    calls.push_back(std::string("box ") +
                    (box.owner == MessageBoxOwner::none ? "none" : "window") + " [" +
                    std::string(box.text) + "] [" + std::string(box.caption) + "] " +
                    hex(box.style));
    return message_box_answer;
  }
  void create_button(const ButtonSpec& b) override {
    calls.push_back("button " + std::to_string(b.id) + " " + std::to_string(b.x) + "," +
                    std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
                    std::to_string(b.height) + " " + std::string(b.text));
  }
  void destroy_window() override { calls.push_back("destroy"); }
  void post_quit() override { calls.push_back("quit"); }
  void begin_paint() override { calls.push_back("begin_paint"); }
  void fill_client_rect(Colour c) override { calls.push_back("fill " + hex(c)); }
  void set_transparent_background() override { calls.push_back("transparent"); }
  void set_text_colour(Colour c) override { calls.push_back("colour " + hex(c)); }
  void draw_text(int x, int y, std::string_view text) override {
    calls.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::string(text));
  }
  void end_paint() override { calls.push_back("end_paint"); }

  // Sets what tasklist prints instead of a flag, so the launcher still has to find tavrin.exe in
  // the text. The stopped text is not empty, which means that any output at all must not count as
  // running.
  void set_running(bool running) {
    tasklist_output = running ? "\r\ntavrin.exe                    4242 Console                    1     10,000 K\r\n"
                              : "INFO: No tasks are running which match the specified criteria.\r\n";
  }
};

// The filter lets tasklist select by image name, and /NH leaves out the column headers.
const std::string kTasklist = "run tasklist|/FI|IMAGENAME eq tavrin.exe|/NH";
// /F ends the process by force, and /IM selects by image name, so it applies to every process of
// that name.
const std::string kTaskkill = "run taskkill|/F|/IM|tavrin.exe";
const std::string kMissingMainBox =
    "box none [tavrin.exe not found in install directory.] [Tavrin Error] 0x00000010";
// The style is 0x20, the question icon, plus 0x04, the Yes and No buttons; without the latter the
// box could not return IDYES.
const std::string kConfirmBox =
    "box window [Are you sure you want to uninstall Tavrin?] [Uninstall Tavrin] 0x00000024";
const std::string kUninstallerMissing =
    "box window [Uninstaller not found. Use Settings > Apps.] [Tavrin] 0x00000040";

TEST(IsSilent, ExactCaseSensitiveMatchOnAnyElement) {
  using Args = std::vector<std::string>;
  EXPECT_TRUE(is_silent(Args{"TavrinLauncher.exe", "--silent"}));
  EXPECT_TRUE(is_silent(Args{"TavrinLauncher.exe", "x", "--silent", "y"}));
  EXPECT_TRUE(is_silent(Args{"--silent"}));  // the program name counts too
  EXPECT_FALSE(is_silent(Args{"TavrinLauncher.exe"}));
  // With no elements there is nothing to match, not even a program name.
  EXPECT_FALSE(is_silent(Args{}));
  // Each differs from --silent in case, spaces, dashes or a suffix, so trimming, case folding or
  // prefix matching in is_silent would fail here.
  for (const char* near_miss : {"--SILENT", "-silent", "--Silent", "--silent ", " --silent",
                                "--silent=1", "/silent", "silent", "---silent"}) {
    EXPECT_FALSE(is_silent(Args{"TavrinLauncher.exe", near_miss})) << near_miss;
  }
}

struct RunningRow {
  // Becomes the last part of the test name, so GoogleTest needs it non-empty, unique in the table
  // and alphanumeric.
  const char* name;
  std::optional<std::string> output;
  bool running;
  std::string error = "";  // what tasklist writes to standard error
};

// The answer is a case-sensitive substring search, not a comparison of image names: TAVRIN.EXE is
// missed, while mytavrin.exe counts as running. A stray byte inside the name breaks the match, but
// stray bytes on either side of it do not.
const RunningRow kRunningRows[] = {
    {"Listed", "\r\ntavrin.exe                    4242 Console   1   10,000 K\r\n", true},
    {"NoMatchInfo", "INFO: No tasks are running which match the specified criteria.\r\n", false},
    {"Empty", "", false},
    {"CannotStart", std::nullopt, false},
    {"CaseSensitive", "TAVRIN.EXE   4242 Console\r\n", false},
    {"LongerImageName", "mytavrin.exe   77 Console\r\n", true},
    {"InvalidBytesAround", "\xFF\xE2\x82tavrin.exe\x80", true},
    {"SplitByInvalidByte", "tavrin\x80.exe", false},
    {"PrefixOnly", "tavrin.ex", false},
    // Only standard output answers; standard error is captured and dropped.
    {"NameOnlyOnStandardError", "", false, "ERROR: tavrin.exe\r\n"},
    {"StandardErrorDoesNotHideOutput", "tavrin.exe  4242 Console\r\n", true, "ERROR: busy\r\n"},
};

class IsAppRunning : public testing::TestWithParam<RunningRow> {};

TEST_P(IsAppRunning, SubstringOfDecodedTasklistOutput) {
  FakePlatform fake;
  fake.tasklist_output = GetParam().output;
  fake.tasklist_error = GetParam().error;
  EXPECT_EQ(is_app_running(fake), GetParam().running);
  // One tasklist run has to settle the answer, with no second try when it cannot start.
  EXPECT_THAT(fake.calls, ElementsAre(kTasklist));
}

INSTANTIATE_TEST_SUITE_P(Rows, IsAppRunning, testing::ValuesIn(kRunningRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A root keeps its separator, because C: without one means the current folder of that drive on
// Windows. Repeated separators before the file name are dropped together, and a path without a
// separator gives a dot.
TEST(Paths, ParentDirectoryAndJoin) {
  struct Row {
    const char* path;
    const char* parent;
  };
  const Row rows[] = {
      {"C:\\Program Files\\Tavrin\\TavrinLauncher.exe", "C:\\Program Files\\Tavrin"},
      {"C:\\TavrinLauncher.exe", "C:\\"},
      {"\\\\?\\C:\\TavrinLauncher.exe", "\\\\?\\C:\\"},
      {"\\\\server\\share\\TavrinLauncher.exe", "\\\\server\\share"},
      {"\\TavrinLauncher.exe", "\\"},
      {"C:/Tavrin/TavrinLauncher.exe", "C:/Tavrin"},
      {"C:\\Tavrin\\\\TavrinLauncher.exe", "C:\\Tavrin"},
      {"TavrinLauncher.exe", "."},
      {"", "."},
  };
  for (const Row& row : rows) EXPECT_EQ(parent_directory(row.path), row.parent) << row.path;

  EXPECT_EQ(join_path("C:\\Tavrin", "tavrin.exe"), "C:\\Tavrin\\tavrin.exe");
  EXPECT_EQ(join_path("C:\\", "tavrin.exe"), "C:\\tavrin.exe");
  EXPECT_EQ(join_path("C:/x/", "tavrin.exe"), "C:/x/tavrin.exe");
  EXPECT_EQ(join_path(".", "tavrin.exe"), ".\\tavrin.exe");

  FakePlatform fake;
  fake.exe_path = "";
  EXPECT_EQ(exe_directory(fake), ".");
}

TEST(Commands, ProgramsAndArguments) {
  // The parentheses around Command keep the preprocessor from splitting the macro's arguments at
  // the commas inside the braces.
  EXPECT_EQ(tasklist_command(), (Command{"tasklist", {"/FI", "IMAGENAME eq tavrin.exe", "/NH"}}));
  EXPECT_EQ(taskkill_command(), (Command{"taskkill", {"/F", "/IM", "tavrin.exe"}}));
  // start is built into cmd and is no program of its own, so it can only be reached through cmd
  // /C.
  EXPECT_EQ(open_update_page_command(),
            (Command{"cmd", {"/C", "start", std::string(kUpdatePageUrl)}}));
  // The address stays one unquoted word: quoted, start would take it as the
  // title of a new console window instead of opening it.
  EXPECT_EQ(build_command_line(open_update_page_command()),
            "cmd /C start " + std::string(kUpdatePageUrl));
}

// The path is built from the folder of exe_path: C:\Tavrin\TavrinLauncher.exe leads to
// C:\Tavrin\tavrin.exe. The error box has no owner even when the start button leads here, as
// StartStopButton shows.
TEST(StartApp, StartsTheFileBesideTheLauncherOrShowsOwnerlessError) {
  FakePlatform fake;
  fake.files = {"C:\\Tavrin\\tavrin.exe"};
  start_app(fake);
  EXPECT_THAT(fake.calls, ElementsAre("exists C:\\Tavrin\\tavrin.exe", "start C:\\Tavrin\\tavrin.exe"));

  FakePlatform missing;
  start_app(missing);
  EXPECT_THAT(missing.calls, ElementsAre("exists C:\\Tavrin\\tavrin.exe", kMissingMainBox));
}

// There is no tasklist run first: stop_app does not check whether the program is running, so a
// caller that cares must ask beforehand.
TEST(StopApp, RunsTaskkillOnly) {
  FakePlatform fake;
  stop_app(fake);
  EXPECT_THAT(fake.calls, ElementsAre(kTaskkill));
}

TEST(RunSilent, StartsOnlyWhenNotRunningAndNeverTouchesAWindow) {
  FakePlatform stopped;
  stopped.set_running(false);
  stopped.files = {"C:\\Tavrin\\tavrin.exe"};
  run_silent(stopped);
  EXPECT_THAT(stopped.calls, ElementsAre(kTasklist, "exists C:\\Tavrin\\tavrin.exe",
                                         "start C:\\Tavrin\\tavrin.exe"));

  // The process check comes before the file lookup, so a running program ends the call after one
  // line although the file exists.
  FakePlatform running;
  running.set_running(true);
  running.files = {"C:\\Tavrin\\tavrin.exe"};
  run_silent(running);
  EXPECT_THAT(running.calls, ElementsAre(kTasklist));

  // tasklist missing counts as not running.
  FakePlatform no_tasklist;
  no_tasklist.tasklist_output = std::nullopt;
  no_tasklist.files = {"C:\\Tavrin\\tavrin.exe"};
  run_silent(no_tasklist);
  EXPECT_THAT(no_tasklist.calls.back(), "start C:\\Tavrin\\tavrin.exe");
}

// The state is read once, before the first button, and only the caption of button 101 depends on
// it. The lower buttons line up with the upper one: 20 + 148 leaves a gap of 14 before 182, and
// 182 + 148 = 330 = 20 + 310.
TEST(WindowProcedure, CreateChoosesCaptionOnceAndMakesThreeButtons) {
  for (bool running : {true, false}) {
    FakePlatform fake;
    fake.set_running(running);
    // handle_message returns an optional: 0 for a message it has dealt with, std::nullopt for one
    // it leaves alone, as in OtherMessages.
    EXPECT_EQ(handle_message(fake, kWmCreate, 0), 0);
    EXPECT_THAT(fake.calls,
                ElementsAre(kTasklist,
                            std::string("button 101 20,90 310x38 ") +
                                (running ? "Stop Tavrin" : "Start Tavrin"),
                            "button 102 20,140 148x34 Check for Updates",
                            "button 103 182,140 148x34 Uninstall"));
  }
}

// Drawing has to stay between begin_paint and end_paint, and the fill must come first or it would
// cover the text. Each paint runs tasklist again, so the status line can change while the button
// keeps the caption it got at creation.
TEST(WindowProcedure, PaintsBackgroundTitleAndStatus) {
  struct Row {
    bool running;
    const char* colour;
    const char* text;
  };
  for (const Row& row : {Row{true, "colour 0x0000CC55", "text 20,50 Running"},
                         Row{false, "colour 0x005555FF", "text 20,50 Stopped"}}) {
    FakePlatform fake;
    fake.set_running(row.running);
    EXPECT_EQ(handle_message(fake, kWmPaint, 0), 0);
    EXPECT_THAT(fake.calls, ElementsAre("begin_paint", "fill 0x002E1E1E", "transparent",
                                        "colour 0x00F2F8F8", "text 20,20 Tavrin", kTasklist,
                                        row.colour, row.text, "end_paint"));
  }
}

// The click asks tasklist anew and does not rely on the caption, which may be out of date by then.
// Both branches end by destroying the window.
TEST(WindowProcedure, StartStopButton) {
  FakePlatform running;
  running.set_running(true);
  EXPECT_EQ(handle_message(running, kWmCommand, kIdStartStop), 0);
  EXPECT_THAT(running.calls, ElementsAre(kTasklist, kTaskkill, "destroy"));

  FakePlatform stopped;
  stopped.set_running(false);
  stopped.files = {"C:\\Tavrin\\tavrin.exe"};
  // The notification code in the high word does not matter.
  EXPECT_EQ(handle_message(stopped, kWmCommand, (1u << 16) | kIdStartStop), 0);
  EXPECT_THAT(stopped.calls, ElementsAre(kTasklist, "exists C:\\Tavrin\\tavrin.exe",
                                         "start C:\\Tavrin\\tavrin.exe", "destroy"));

  // Missing main program: the error box, then the window closes anyway.
  FakePlatform missing;
  missing.set_running(false);
  EXPECT_EQ(handle_message(missing, kWmCommand, kIdStartStop), 0);
  EXPECT_THAT(missing.calls, ElementsAre(kTasklist, "exists C:\\Tavrin\\tavrin.exe",
                                         kMissingMainBox, "destroy"));
}

TEST(WindowProcedure, UpdatesButtonStartsCmdAndKeepsWindow) {
  FakePlatform fake;
  EXPECT_EQ(handle_message(fake, kWmCommand, kIdUpdates), 0);
  EXPECT_THAT(fake.calls, ElementsAre("start cmd|/C|start|" + std::string(kUpdatePageUrl)));
}

// The order matters: ask, end the program, look for Uninstall.exe, start it, quit. taskkill runs
// without a tasklist check, so it is also issued when nothing is running.
TEST(WindowProcedure, UninstallButton) {
  const std::string uninstaller = "C:\\Tavrin\\Uninstall.exe";

  FakePlatform declined;  // any answer but IDYES
  declined.message_box_answer = 7;  // IDNO
  declined.files = {uninstaller};
  EXPECT_EQ(handle_message(declined, kWmCommand, kIdUninstall), 0);
  // Declining ends the handler at the box: nothing is stopped, and the existing uninstaller is not
  // even looked up.
  EXPECT_THAT(declined.calls, ElementsAre(kConfirmBox));

  FakePlatform confirmed;
  confirmed.message_box_answer = kIdYes;
  confirmed.files = {uninstaller};
  EXPECT_EQ(handle_message(confirmed, kWmCommand, kIdUninstall), 0);
  EXPECT_THAT(confirmed.calls, ElementsAre(kConfirmBox, kTaskkill, "exists " + uninstaller,
                                           "start " + uninstaller, "quit"));

  // Tavrin is already stopped when the uninstaller turns out to be missing;
  // the window stays open.
  FakePlatform missing;
  missing.message_box_answer = kIdYes;
  EXPECT_EQ(handle_message(missing, kWmCommand, kIdUninstall), 0);
  EXPECT_THAT(missing.calls, ElementsAre(kConfirmBox, kTaskkill, "exists " + uninstaller,
                                         kUninstallerMissing));
}

TEST(WindowProcedure, OtherMessages) {
  FakePlatform fake;
  // 104 is one past the last button, 103. Unknown command ids still return 0 but cause no platform
  // call.
  EXPECT_EQ(handle_message(fake, kWmCommand, 104), 0);
  EXPECT_EQ(handle_message(fake, kWmCommand, 0), 0);
  EXPECT_EQ(handle_message(fake, kWmCtlColorBtn, 0), 0);
  EXPECT_THAT(fake.calls, IsEmpty());

  // This completes the closing path of the start and stop button: destroying a window makes
  // Windows send WM_DESTROY, and the quit posted here ends the message loop.
  EXPECT_EQ(handle_message(fake, kWmDestroy, 0), 0);
  EXPECT_THAT(fake.calls, ElementsAre("quit"));

  // Without this the quit line from above would fail the last IsEmpty check.
  fake.calls.clear();
  for (std::uint32_t message : {0x0010u /* WM_CLOSE */, 0x0014u /* WM_ERASEBKGND */,
                                0x0024u /* WM_GETMINMAXINFO */, 0x0081u /* WM_NCCREATE */}) {
    EXPECT_EQ(handle_message(fake, message, 0), std::nullopt) << message;
  }
  EXPECT_THAT(fake.calls, IsEmpty());
}

}  // namespace
}  // namespace tavrin::launcher
