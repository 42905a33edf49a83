// The Run value: its exact data, the exact failure messages, and the quiet
// delete and detection.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include "shell/constants.h"
#include "sim_desktop.h"

namespace tavrin::shell {
namespace {

// Checks how start-up registration writes, deletes and detects one value under the Run key, using
// a simulated registry in memory. The simulation is passed twice to register_startup, which takes
// the executable's path and the registry separately. The tests then read back the stored data, the
// access rights of the opens, and open_keys, which must return to zero whether or not the call
// succeeded.
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(RegisterStartup, WritesTheQuotedPathOfTheExecutable) {
  sim::SimDesktop sim;
  sim.executable_path_value = "C:\\Program Files\\Tavrin\\tavrin.exe";
  EXPECT_EQ(register_startup(sim, sim), std::nullopt);
  // The path contains a space, so the stored data must carry its own quotes; Windows reads a Run
  // value as a command line.
  EXPECT_EQ(sim.registry[kRun]["Tavrin"], "\"C:\\Program Files\\Tavrin\\tavrin.exe\"");
  EXPECT_EQ(sim.registry_opens, std::vector<std::uint32_t>{win::key_write});
  EXPECT_EQ(sim.open_keys, 0);
}

TEST(RegisterStartup, OverwritesAnOlderPath) {
  sim::SimDesktop sim;
  sim.registry[kRun]["Tavrin"] = "\"D:\\old\\tavrin.exe\"";
  EXPECT_EQ(register_startup(sim, sim), std::nullopt);
  EXPECT_EQ(sim.registry[kRun]["Tavrin"], "\"C:\\Program Files\\Tavrin\\tavrin.exe\"");
}

TEST(RegisterStartup, FailureMessages) {
  struct Row {
    const char* name;
    bool no_path;
    std::uint32_t open_error, set_error;
    std::string message;
    int opens;
  };
  const Row rows[] = {
      {"no_path", true, 0, 0, "current_exe: The system cannot find the file specified. (2)", 0},
      {"open_denied", false, 5, 0, "RegOpenKeyExW failed: WIN32_ERROR(5)", 1},
      {"set_fails", false, 0, 87, "RegSetValueExW failed: WIN32_ERROR(87)", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::SimDesktop sim;
    if (row.no_path) sim.executable_path_value.reset();
    sim.registry_open_error = row.open_error;
    sim.registry_set_error = row.set_error;
    EXPECT_EQ(register_startup(sim, sim), row.message);
    // Indexing creates an empty subkey when none exists, so this check also works when nothing was
    // ever written.
    EXPECT_FALSE(sim.registry[kRun].contains("Tavrin"));
    // Without a path the key is never opened, so the path has to be looked up before the registry
    // is touched.
    EXPECT_EQ(sim.registry_opens.size(), static_cast<std::size_t>(row.opens));
    EXPECT_EQ(sim.open_keys, 0);  // a key that was opened is closed
  }
}

TEST(UnregisterStartup, DeletesQuietly) {
  sim::SimDesktop sim;
  sim.registry[kRun]["Tavrin"] = "\"x\"";
  sim.registry[kRun]["Other"] = "\"y\"";
  unregister_startup(sim);
  EXPECT_FALSE(sim.registry[kRun].contains("Tavrin"));
  EXPECT_TRUE(sim.registry[kRun].contains("Other"));
  unregister_startup(sim);  // nothing to delete: silent
  sim.registry_open_error = 5;
  unregister_startup(sim);
  // The refused third open is recorded too. The extra parentheses keep the macro from splitting
  // the braced list at its commas.
  EXPECT_EQ(sim.registry_opens, (std::vector<std::uint32_t>{win::key_write, win::key_write, win::key_write}));
  EXPECT_EQ(sim.open_keys, 0);
}

TEST(IsStartupRegistered, AnyValueCountsAndUnreadableKeyIsNo) {
  sim::SimDesktop sim;
  EXPECT_FALSE(is_startup_registered(sim));
  // The path differs from the simulated executable's, yet the value still counts as registered.
  sim.registry[kRun]["Tavrin"] = "\"D:\\elsewhere\\tavrin.exe\"";
  EXPECT_TRUE(is_startup_registered(sim));
  EXPECT_EQ(sim.registry_opens.back(), win::key_read);
  // The value is still stored here; only the failing open turns the answer into no.
  sim.registry_open_error = 2;
  EXPECT_FALSE(is_startup_registered(sim));
  EXPECT_EQ(sim.open_keys, 0);
}

}  // namespace
}  // namespace tavrin::shell
