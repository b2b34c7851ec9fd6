/*
 * Runs check_updates against fake dnf and apt tools and checks both the count and which tool was
 * asked with which arguments. Each tool is either absent, answering with a recorded output and
 * status, or killed by a signal after printing. The cases show dnf asked first with check-update.
 * Its answer is used when it exits 100 or 0, and apt is then left alone. apt is asked with list
 * --upgradable when dnf fails, is killed or is absent. The worker test sends one answer over a
 * channel whose receiver may already be gone.
 */
#include "system/update_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fenra/channel.h"
#include "support/fake_tools.h"
#include "tool_fixture.h"

namespace talvio {
namespace {

using test::tool_fixture;

// How a fake package tool behaves; nothing means the tool is not installed.
struct FakeRun {
  std::string out;
  int exit_code = 0;
  std::string err{};
  bool killed = false;  // ended by SIGKILL after printing
};

struct CheckCase {
  const char* name;
  std::optional<FakeRun> dnf;
  std::optional<FakeRun> apt;
  // Nothing here means the updates could not be counted, as opposed to a count of zero.
  UpdateCount expected;
  // Whether apt, when installed, is expected to be called exactly once; false expects no call at
  // all.
  bool apt_asked;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

// A plain run goes to FakeTools::install as name, stdout, status and stderr. A killed run instead
// writes its output to a file and installs a script that prints that file and then SIGKILLs its
// own shell ($$), so the tool prints and ends with no exit status.
void install(test::FakeTools& tools, const char* name, const FakeRun& run) {
  if (!run.killed) {
    tools.install(name, run.out, run.exit_code, run.err);
    return;
  }
  const std::string out_file = (tools.bin_dir() / (std::string(name) + ".printed")).string();
  test::write_file(out_file, run.out);
  // The file path is single-quoted so the shell takes it as one word.
  tools.install_script(name, "/bin/cat '" + out_file + "'\nkill -KILL $$\n");
}

class UpdateCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(UpdateCheck, CountsWaitingUpdates) {
  const CheckCase& c = GetParam();
  test::FakeTools tools;
  if (c.dnf) install(tools, "dnf", *c.dnf);
  if (c.apt) install(tools, "apt", *c.apt);
  // Kept in a named local until the checks are done; a tool the case leaves out is then meant to
  // be missing.
  const auto path = tools.only_on_path();

  EXPECT_EQ(check_updates(), c.expected);
  if (c.dnf) {
    // In every case with dnf installed, dnf is called once with check-update as its only argument,
    // whatever it answers.
    EXPECT_EQ(tools.calls("dnf"), (std::vector<std::vector<std::string>>{{"check-update"}}));
  }
  if (c.apt) {
    EXPECT_EQ(tools.calls("apt").size(), c.apt_asked ? 1u : 0u);
  }
  if (c.apt && c.apt_asked) {
    EXPECT_EQ(tools.calls("apt")[0], (std::vector<std::string>{"list", "--upgradable"}));
  }
}

// These fixtures are read during static initialisation; tool_fixture throws on a missing file,
// which ends the program before any test runs.
const std::string kDnfThree = tool_fixture("dnf/check-update-three.txt");
const std::string kAptTwo = tool_fixture("apt/list-upgradable-two.txt");
const std::string kAptNone = tool_fixture("apt/list-upgradable-none.txt");
const std::string kAptWarning = tool_fixture("apt/cli-warning.err");
const std::string kAptLock = tool_fixture("apt/lock-denied.err");

// Each instance is named by its case name. A failing apt counts only when it printed package
// lines: an exit status of 100 with lock errors and no packages, or a kill after Listing..., gives
// nothing, while a kill after two package lines still gives 2.
INSTANTIATE_TEST_SUITE_P(
    PackageTools, UpdateCheck,
    testing::Values(
        CheckCase{"DnfWithUpdates", FakeRun{kDnfThree, 100}, FakeRun{kAptTwo}, 3u, false},
        CheckCase{"DnfUpToDateSkipsApt", FakeRun{"", 0}, FakeRun{kAptTwo}, 0u, false},
        CheckCase{"DnfErrorLeavesItToApt", FakeRun{"", 1, "Error: Failed to download metadata\n"},
                  FakeRun{kAptTwo, 0, kAptWarning}, 2u, true},
        CheckCase{"DnfKilledLeavesItToApt", FakeRun{kDnfThree, 0, "", true}, FakeRun{kAptTwo}, 2u,
                  true},
        CheckCase{"NoDnfAptCountsWhateverItsStatus", std::nullopt, FakeRun{kAptTwo, 100}, 2u, true},
        CheckCase{"AptUpToDate", std::nullopt, FakeRun{kAptNone, 0, kAptWarning}, 0u, true},
        CheckCase{"AptFailingWithoutPackagesIsNotChecked", std::nullopt,
                  FakeRun{kAptNone, 100, kAptLock}, std::nullopt, true},
        CheckCase{"AptKilledWithoutPackagesIsNotChecked", std::nullopt,
                  FakeRun{"Listing...\n", 0, "", true}, std::nullopt, true},
        CheckCase{"AptKilledAfterPackagesCountsThem", std::nullopt, FakeRun{kAptTwo, 0, "", true},
                  2u, true},
        CheckCase{"NeitherToolInstalled", std::nullopt, std::nullopt, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateCheckWorker, SendsOneAnswerAndToleratesAGoneReceiver) {
  test::FakeTools tools;
  tools.install("apt", kAptTwo);
  const auto path = tools.only_on_path();

  auto [tx, rx] = fenra::channel<UpdateCount>();
  // The worker runs to completion in this thread, so its answer is already in the channel when
  // try_recv looks.
  update_check_worker(std::move(tx));
  EXPECT_EQ(rx.try_recv(), std::optional<UpdateCount>(2u));
  // The worker took the sender by move and has released it, so the channel reads as closed after
  // its one answer.
  EXPECT_TRUE(rx.closed());

  auto [old_tx, old_rx] = fenra::channel<UpdateCount>();
  { auto gone = std::move(old_rx); }
  update_check_worker(std::move(old_tx));  // a newer check replaced the receiver: no effect
}

}  // namespace
}  // namespace talvio
