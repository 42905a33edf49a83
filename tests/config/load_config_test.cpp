// Finding and reading config.json: the two candidates, the home folder from
// HOME or USERPROFILE, "present" meaning metadata can be had, and the three
// messages. Each test runs in a fresh temporary folder as the working
// directory with its own environment; both are put back afterwards.
#include "config/load_config.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config_fixture.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// Copies the value at once, since the pointer from getenv may stop being valid when the
// environment changes. An unset variable gives nullopt and an empty one gives "", so TearDown can
// put back exactly what was there.
std::optional<std::string> get_env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

// The final argument 1 to setenv overwrites an existing value; with 0 the value SetUp has put in
// HOME would stay and a test's own HOME would be ignored.
void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// The stream is closed when the function returns, so the content is on file before the test calls
// the loader. Binary mode keeps the bytes as given.
void write_file(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

class LoadConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    saved_home_ = get_env("HOME");
    saved_profile_ = get_env("USERPROFILE");
    std::string pattern = (fs::temp_directory_path() / "tavrin-config-XXXXXX").string();
    // mkdtemp overwrites the X's in place, which is why pattern is a mutable string. The folder
    // and both variables are saved before this point because a failed assertion leaves SetUp but
    // TearDown still runs and restores them.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    work_ = root_ / "work";
    home_ = root_ / "home";
    fs::create_directories(work_);
    fs::create_directories(home_);
    fs::current_path(work_);
    set_env("HOME", home_.string());
    // Without this, a USERPROFILE from the surrounding environment could become the second
    // candidate in tests that unset HOME.
    set_env("USERPROFILE", std::nullopt);
  }

  void TearDown() override {
    // Leaves work_ before the tree under root_ is deleted, so the process is not left in a removed
    // folder. A failed deletion goes into ec and is ignored instead of throwing.
    fs::current_path(saved_cwd_);
    set_env("HOME", saved_home_);
    set_env("USERPROFILE", saved_profile_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Joined as text so that it matches the path in the error messages character for character.
  std::string home_file() const { return home_.string() + "/.config/tavrin/config.json"; }

  fs::path saved_cwd_;
  std::optional<std::string> saved_home_;
  std::optional<std::string> saved_profile_;
  fs::path root_;
  fs::path work_;
  fs::path home_;
};

TEST_F(LoadConfig, ReadsTheFileInTheWorkingDirectory) {
  write_file(work_ / "config.json", testing::edited(R"("app_name": "Tavrin")", R"("app_name": "local")"));
  const ConfigLoadResult r = load_config();
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.config->app_name, "local");
}

TEST_F(LoadConfig, FallsBackToTheHomeFolder) {
  write_file(home_file(), testing::kValidConfig);
  const ConfigLoadResult r = load_config();
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.config->app_name, "Tavrin");
}

TEST_F(LoadConfig, HomeFolderWithNonAsciiName) {
  const std::string home = (root_ / "J\xC3\xB6rg \xE2\x82\xAC").string();
  set_env("HOME", home);
  write_file(home + "/.config/tavrin/config.json", testing::kValidConfig);
  const ConfigLoadResult r = load_config();
  EXPECT_TRUE(r.ok()) << r.error;
}

TEST_F(LoadConfig, BrokenLocalFileWinsOverValidHomeFile) {
  // The valid home file would load, so getting an error shows there was no fallback. The end of
  // input counts as one past the last byte: "{" is one byte long and the column is 2.
  write_file(work_ / "config.json", "{");
  write_file(home_file(), testing::kValidConfig);
  EXPECT_EQ(load_config().error, "Failed to parse config.json: EOF while parsing an object at line 1 column 2");
}

TEST_F(LoadConfig, FolderNamedConfigJsonIsPresentButUnreadable) {
  fs::create_directory(work_ / "config.json");
  write_file(home_file(), testing::kValidConfig);
  EXPECT_EQ(load_config().error, "Failed to read config.json: Is a directory");
}

TEST_F(LoadConfig, ContentThatIsNotUtf8CannotBeRead) {
  // In UTF-8 the byte E9 must be followed by continuation bytes, but a quote follows. The failure
  // is reported as a read error, not a parse error, so it comes before any JSON message.
  write_file(work_ / "config.json", "{\"version\": \"caf\xE9\"}");
  EXPECT_EQ(load_config().error, "Failed to read config.json: stream did not contain valid UTF-8");
}

TEST_F(LoadConfig, ParseErrorsCarryTheDescriptionAndPosition) {
  write_file(work_ / "config.json", testing::replaced_lines("memory", "code_guard", ""));
  EXPECT_EQ(load_config().error, "Failed to parse config.json: missing field `memory` at line 79 column 1");

  // The byte order mark is valid UTF-8, so the text passes the read step and is refused by the
  // parser at its first column.
  write_file(work_ / "config.json", "\xEF\xBB\xBF" + std::string(testing::kValidConfig));
  EXPECT_EQ(load_config().error, "Failed to parse config.json: expected value at line 1 column 1");
}

TEST_F(LoadConfig, HomeFileErrorsNameTheHomePath) {
  write_file(home_file(), "{}");
  // A missing field is reported at the closing brace, here column 2 of "{}".
  EXPECT_EQ(load_config().error, "Failed to parse " + home_file() + ": missing field `version` at line 1 column 2");
}

TEST_F(LoadConfig, NotFoundListsBothCandidates) {
  EXPECT_EQ(load_config().error, "config.json not found. Tried: [\"config.json\", \"" + home_file() + "\"]");
}

TEST_F(LoadConfig, PresentMeansMetadataThroughSymbolicLinks) {
  write_file(home_file(), testing::kValidConfig);
  // A dangling link has no metadata behind it: the home file is used.
  fs::create_symlink(root_ / "nowhere.json", work_ / "config.json");
  EXPECT_TRUE(load_config().ok());

  // A link to a readable file is read through.
  fs::remove(work_ / "config.json");
  // "{}" is used because its error tells this file apart from the valid home file, which would
  // load. The message names the link, not its target.
  write_file(root_ / "elsewhere.json", "{}");
  fs::create_symlink(root_ / "elsewhere.json", work_ / "config.json");
  EXPECT_EQ(load_config().error, "Failed to parse config.json: missing field `version` at line 1 column 2");
}

TEST_F(LoadConfig, UnreadableFileGivesTheSystemsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  write_file(work_ / "config.json", testing::kValidConfig);
  // Metadata needs only access to the folder, so the file still counts as present and the home
  // file is not tried.
  fs::permissions(work_ / "config.json", fs::perms::none);
  EXPECT_EQ(load_config().error, "Failed to read config.json: Permission denied");
}

TEST_F(LoadConfig, FileInAnInaccessibleFolderCountsAsAbsent) {
  if (::geteuid() == 0) GTEST_SKIP() << "root passes any folder";
  const fs::path locked = root_ / "locked";
  write_file(locked / "home" / ".config" / "tavrin" / "config.json", testing::kValidConfig);
  set_env("HOME", (locked / "home").string());
  fs::permissions(locked, fs::perms::none);
  const std::string error = load_config().error;
  // Access is given back before the check and before TearDown, whose remove_all could not
  // otherwise empty the folder and would leave it behind without a word.
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(error, "config.json not found. Tried: [\"config.json\", \"" + (locked / "home").string() +
                       "/.config/tavrin/config.json\"]");
}

TEST_F(LoadConfig, RelativeHomeCandidateResolvesAgainstTheWorkingDirectory) {
  // SetUp has already unset USERPROFILE, so no home is left and the second candidate is the bare
  // relative path.
  set_env("HOME", std::nullopt);
  write_file(work_ / ".config" / "tavrin" / "config.json", testing::kValidConfig);
  EXPECT_TRUE(load_config().ok());
}

// Which path the second candidate is, read off the not-found message (the
// working directory holds nothing).
struct HomeCase {
  const char* name;
  // nullopt unsets the variable, while "" sets it to an empty string; the two lead to different
  // candidates.
  std::optional<std::string> home;
  std::optional<std::string> profile;
  // The path as it appears inside the quotes of the message, hence with escapes: a"b\c is listed
  // as a\"b\\c.
  std::string second;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.name; }

class SecondCandidate : public LoadConfig, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(SecondCandidate, IsBuiltFromTheEnvironment) {
  set_env("HOME", GetParam().home);
  set_env("USERPROFILE", GetParam().profile);
  EXPECT_EQ(load_config().error, "config.json not found. Tried: [\"config.json\", \"" + GetParam().second + "\"]");
}

// Has no leading slash, so it is also the whole candidate when there is no usable home.
const std::string kTail = ".config/tavrin/config.json";

// An empty HOME still wins over USERPROFILE, whereas one that is not UTF-8 is passed over as if
// unset. The literal "/pr\xF6" "file" is split because the f would otherwise be read as another
// hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecondCandidate,
    ::testing::Values(
        HomeCase{"HomeWinsOverUserProfile", "/no/such/home", "/no/such/profile", "/no/such/home/" + kTail},
        HomeCase{"UserProfileWhenHomeUnset", std::nullopt, "/no/such/profile", "/no/such/profile/" + kTail},
        HomeCase{"RelativeWhenNeitherIsSet", std::nullopt, std::nullopt, kTail},
        HomeCase{"EmptyHomeCountsAsSet", "", "/no/such/profile", kTail},
        HomeCase{"NoSeparatorDoubled", "/no/such/home/", std::nullopt, "/no/such/home/" + kTail},
        HomeCase{"RootHome", "/", std::nullopt, "/" + kTail},
        HomeCase{"HomeNotUtf8FallsBack", "/no/such/h\xF6me", "/no/such/profile", "/no/such/profile/" + kTail},
        HomeCase{"NeitherUtf8", "/h\xF6me", "/pr\xF6" "file", kTail},
        HomeCase{"NonAsciiHomeKept", "/no/such/h\xC3\xB6me", std::nullopt, "/no/such/h\xC3\xB6me/" + kTail},
        HomeCase{"QuotesAndBackslashesEscaped", "/no/such/a\"b\\c", std::nullopt,
                 "/no/such/a\\\"b\\\\c/" + kTail}),
    [](const ::testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

// A file named by the caller has no second candidate, so a missing one is a read failure with the
// system's reason, and the path is shown as given, "./" included. An array is judged by its
// length, so "[]" fails with length 0 and not with a wrong type.
TEST_F(LoadConfig, GivenFileIsReadWithTheSameMessages) {
  write_file(work_ / "mine.json", testing::kValidConfig);
  EXPECT_TRUE(load_config_file("mine.json").ok());
  EXPECT_EQ(load_config_file("./missing.json").error, "Failed to read ./missing.json: No such file or directory");
  write_file(work_ / "bad.json", "[]");
  EXPECT_EQ(load_config_file("bad.json").error,
            "Failed to parse bad.json: invalid length 0, expected struct Config with 13 elements at line 1 column 2");
}

}  // namespace
}  // namespace tavrin
