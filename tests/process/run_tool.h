// Runs the built tavrin-compress as a child process for process tests: feeds
// its standard input, captures standard output and standard error whole,
// and returns them with the exit status. Also a scratch folder that removes
// itself, and a neutral config.json text to start a case from.
//
// To add a case: either a folder tests/process/fixtures/<group>/<name>/ with
// config.json, input.txt and expected.txt (standard output, byte for byte),
// which fixtures_test.cpp picks up, or a TEST in any *_test.cpp here that
// calls run_tool(). Every test program in this folder is given
// TAVRIN_COMPRESS_PATH (the tool) and TAVRIN_PROCESS_FIXTURES.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tavrin::process_test {

struct ToolRun {
  std::vector<std::string> args = {};   // after the program name
  std::string input = {};               // written to standard input, then closed
  std::optional<std::string> cwd = {};  // working directory of the child
  // Environment changes: a value sets the variable, nullopt removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env = {};
  std::optional<std::string> stdout_file = {};  // send standard output here instead (e.g. /dev/full)
};

struct ToolResult {
  int exit_code = -1;  // 128 + signal number when killed by a signal
  std::string out;
  std::string err;
};

inline std::string tool_path() { return TAVRIN_COMPRESS_PATH; }

// Runs tavrin-compress. Fails only when the process cannot be started, and
// then returns exit_code -1 with the reason in `err`.
inline ToolResult run_tool(const ToolRun& run) {
  // The child may exit without reading all of its input.
  ::signal(SIGPIPE, SIG_IGN);
  ToolResult result;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    result.err = "pipe failed";
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  if (run.stdout_file) {
    posix_spawn_file_actions_addopen(&actions, 1, run.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (run.cwd) posix_spawn_file_actions_addchdir_np(&actions, run.cwd->c_str());

  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    for (const auto& change : run.env) changed = changed || change.first == name;
    if (!changed) env_strings.push_back(entry);
  }
  for (const auto& [name, value] : run.env) {
    if (value) env_strings.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string program = tool_path();
  std::vector<std::string> arg_strings{program};
  arg_strings.insert(arg_strings.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (auto& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawn_error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawn_error != 0) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    result.err = "posix_spawn failed: " + std::to_string(spawn_error);
    return result;
  }

  // Feed and drain at the same time, so that a large input or output
  // cannot fill a pipe and stall both processes.
  int in_fd = in_pipe[1];
  int out_fd = out_pipe[0];
  int err_fd = err_pipe[0];
  std::size_t written = 0;
  if (run.input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  } else {
    ::fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  while (in_fd >= 0 || out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in_fd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = ::write(in_fd, run.input.data() + written, run.input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = run.input.size();  // the child closed it
      if (written == run.input.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
    for (int k = 1; k <= 2; ++k) {
      int& fd = k == 1 ? out_fd : err_fd;
      std::string& sink = k == 1 ? result.out : result.err;
      if (fd < 0 || !(fds[k].revents & (POLLIN | POLLERR | POLLHUP))) continue;
      char buffer[65536];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        sink.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fd);
        fd = -1;
      }
    }
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

// A fresh folder under the system's temporary folder, removed with all its
// contents when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-process-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Writes `content` to `name` (folders made as needed); returns the path.
  std::string write(const std::string& name, const std::string& content) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A complete config.json with every list empty and every switch off, so
// that no stage changes anything; `enabled_stages` and `code_guard` are
// given as JSON text.
inline std::string neutral_config(const std::string& enabled_stages = "[]",
                                  const std::string& code_guard =
                                      R"({"block_patterns": [], "placeholder_prefix": "__", "placeholder_suffix": "__"})",
                                  const std::string& whitespace_cleaner =
                                      R"({"strip_leading_trailing": false, "collapse_multiple_spaces": false,
      "collapse_multiple_newlines": false, "max_consecutive_newlines": 2, "remove_trailing_spaces_per_line": false})") {
  return R"({
  "version": "1.0", "app_name": "Tavrin",
  "pipeline": {"enabled_stages": )" +
         enabled_stages + R"(, "spell_correction": false, "memory_enabled": false, "show_diff": false},
  "filler_remover": {"greeting_phrases": [], "strip_greeting_addressee": false, "filler_openers": [],
    "affirmation_phrases": [], "politeness_wrappers": [], "meta_commentary": [], "aggression_softeners": []},
  "phrase_shortener": {"replacements": []},
  "nlp_cleaner": {"redundant_relative_patterns": [], "expletive_constructions": []},
  "rule_engine": {
    "paired_adjective_rule": {"enabled": false, "common_pairs": []},
    "paired_adverb_rule": {"enabled": false, "common_pairs": []},
    "hedging_phrases": [], "meta_language_phrases": [],
    "question_to_imperative": {"enabled": false, "patterns": []}},
  "context_stripper": {"personal_context_patterns": [], "context_signal_words": [], "keep_if_contains": []},
  "telegraph": {"articles_to_remove": [], "article_removal_enabled": false, "strip_greeting_name": false,
    "pronouns_to_remove": [], "pronoun_removal_enabled": false, "strip_and_plus_next_word": false,
    "weak_adverbs": [], "filler_pronouns_at_start": [], "markdown_patterns": [], "stopwords_extended": []},
  "spell_corrector": {"enabled": false, "skip_patterns": [], "skip_tokens_shorter_than": 0, "technical_whitelist": []},
  "whitespace_cleaner": )" +
         whitespace_cleaner + R"(,
  "memory": {"enabled": false, "db_path": "", "session_timeout_minutes": 0, "max_context_entries": 0,
    "dedup_enabled": false, "context_keys": [], "signal_phrases": []},
  "code_guard": )" +
         code_guard + R"(
}
)";
}

}  // namespace tavrin::process_test
