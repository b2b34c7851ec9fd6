// The monitors page's jobs against a compositor socket peer: the exact request each sends, the
// listing that always follows, and the one result each reports.

#include "app/output_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "support/compositor_peer.h"
#include "support/socket_server.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::CompositorPeer;

// The listing request every job sends after its change, ending in a newline like each request.
const std::string kList = R"({"action":"list_outputs"})"
                          "\n";

// What the compositor reports after the change: the external monitor switched off.
const std::string kListingReply =
    R"({"mode":"mirror","outputs":[{"connector":"eDP-1","primary":true,"enabled":true},)"
    R"({"connector":"HDMI-A-1","enabled":false}]})"
    "\n";

// The list expected from kListingReply. The external output keeps its default fields, and the
// false goes with the reply's mirror mode.
OutputList reported_list() {
  Output internal;
  internal.connector = "eDP-1";
  internal.primary = true;
  internal.enabled = true;
  Output external;
  external.connector = "HDMI-A-1";
  return OutputList{{internal, external}, false};
}

struct JobCase {
  const char* what;
  std::function<void(ResultSender)> run;
  // The change's request, if any, then always kList.
  std::vector<std::string> requests;  // every connection's bytes, in order
};

std::vector<JobCase> job_cases() {
  return {
      {"switch off",
       [](ResultSender tx) {
         output_config_worker(std::move(tx), {OutputChange::Enabled{"HDMI-A-1", false}});
       },
       {R"({"action":"set_output_config","connector":"HDMI-A-1","enabled":false})"
        "\n",
        kList}},
      {"mode",
       [](ResultSender tx) {
         output_config_worker(std::move(tx), {OutputChange::Mode{"HDMI-A-1", "1280x720@60.000"}});
       },
       {R"({"action":"set_output_config","connector":"HDMI-A-1","mode":"1280x720@60.000"})"
        "\n",
        kList}},
      {"position left of the primary",
       [](ResultSender tx) {
         output_config_worker(std::move(tx), {OutputChange::Position{"HDMI-A-1", -1920, 0}});
       },
       {R"({"action":"set_output_config","connector":"HDMI-A-1","position":[-1920,0]})"
        "\n",
        kList}},
      {"slider scale",
       [](ResultSender tx) {
         // The scale goes through the float 1.75f, which is exactly representable, so it still
         // prints as 1.75.
         output_config_worker(std::move(tx),
                              {OutputChange::Scale{"eDP-1", static_cast<double>(1.75f)}});
       },
       {R"({"action":"set_output_config","connector":"eDP-1","scale":1.75})"
        "\n",
        kList}},
      {"automatic scale",
       [](ResultSender tx) {
         // A scale of 0.0 asks for the automatic scale and is sent with two decimals, as "0.00".
         output_config_worker(std::move(tx), {OutputChange::Scale{"eDP-1", 0.0}});
       },
       {R"({"action":"set_output_config","connector":"eDP-1","scale":0.00})"
        "\n",
        kList}},
      {"mirror",
       [](ResultSender tx) { display_mode_worker(std::move(tx), false); },
       {R"({"action":"set_display_mode","mode":"mirror"})"
        "\n",
        kList}},
      {"extend",
       [](ResultSender tx) { display_mode_worker(std::move(tx), true); },
       {R"({"action":"set_display_mode","mode":"extend"})"
        "\n",
        kList}},
      {"refresh", [](ResultSender tx) { outputs_refresh_worker(std::move(tx)); }, {kList}},
  };
}

TEST(OutputJobs, SendTheirRequestThenReportTheCompositorsListing) {
  for (const auto& c : job_cases()) {
    SCOPED_TRACE(c.what);
    // The change's own reply is a refusal: the job lists all the same.
    std::vector<std::string> replies(c.requests.size() - 1, "{\"error\":\"refused\"}\n");
    replies.push_back(kListingReply);
    CompositorPeer peer(replies);
    peer.export_env();
    auto [tx, rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
    c.run(std::move(tx));
    EXPECT_EQ(peer.finish(), c.requests);
    // Exactly one Outputs result, holding the parsed listing even though the change was refused.
    EXPECT_EQ(rx.try_recv(), std::optional<WorkerResult>(WorkerResult::Outputs{reported_list()}));
    // Exactly one result, and the job let go of its sender.
    EXPECT_TRUE(rx.closed());
  }
}

TEST(OutputJobs, WithoutACompositorEachJobStillReportsOnceWithNoList) {
  // The runtime folder has no compositor socket, so every connection fails.
  test::TempHome home;  // a runtime folder without the compositor's socket
  for (const auto& c : job_cases()) {
    SCOPED_TRACE(c.what);
    auto [tx, rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
    c.run(std::move(tx));
    // The failed listing shows as a nullopt list, not as a missing result.
    EXPECT_EQ(rx.try_recv(), std::optional<WorkerResult>(WorkerResult::Outputs{std::nullopt}));
    EXPECT_TRUE(rx.closed());
  }
}

TEST(OutputJobs, ASilentCompositorAfterTheChangeGivesNoList) {
  // The change is answered with "{}" and the listing with an empty reply, which gives no list.
  CompositorPeer peer({"{}\n", ""});
  peer.export_env();
  auto [tx, rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  display_mode_worker(std::move(tx), true);
  EXPECT_EQ(peer.finish().size(), 2u);
  EXPECT_EQ(rx.try_recv(), std::optional<WorkerResult>(WorkerResult::Outputs{std::nullopt}));
}

TEST(OutputJobs, AfterATimeOutTheJobListsAgainUntilTheChangeShowsOrTheWaitIsOver) {
  using Late = WorkerResult::Outputs::Late;
  // lit and off differ only in the output's enabled flag; off is the listing that shows the change
  // took hold.
  const std::string lit = R"({"mode":"extend","outputs":[{"connector":"HDMI-A-1","enabled":true}]})"
                          "\n";
  const std::string off =
      R"({"mode":"extend","outputs":[{"connector":"HDMI-A-1","enabled":false}]})"
      "\n";
  // Per result: whether it carries a list, whether the first output is off, whether it is marked
  // last, and how it is marked late.
  struct Seen {
    bool listed, off, last;
    Late late;
    bool operator==(const Seen&) const = default;
  };
  struct Case {
    const char* what;
    std::vector<std::optional<std::string>> script;  // the change's answer, then each listing's
    std::optional<std::string> then;                 // every listing after the script
    std::chrono::milliseconds wait;                  // how long the job lists again
    std::vector<Seen> first;                         // its first results
    Seen last;
  };
  // A nullopt entry stands for a request the peer leaves unanswered.
  const std::optional<std::string> silent;
  const Case cases[] = {
      {"answered in time: one listing",
       {"{}\n", lit},
       lit,
       std::chrono::seconds(10),
       {},
       {true, false, true, Late::No}},
      {"the change times out: lists until a listing shows it",
       {silent, lit, lit, off},
       off,
       std::chrono::seconds(10),
       {{true, false, false, Late::Now}, {true, false, false, Late::Since}},
       {true, true, true, Late::Since}},
      {"the listing times out: lists again at once",
       {"{}\n", silent, off},
       off,
       std::chrono::seconds(10),
       {{false, false, false, Late::Now}},
       {true, true, true, Late::Since}},
      {"never shown: lists until one listing is taken the whole wait after the change",
       {silent},
       lit,
       std::chrono::milliseconds(1500),
       {{true, false, false, Late::Now}},
       {true, false, true, Late::Since}},
      {"nothing answered for the whole wait",
       {silent},
       silent,
       std::chrono::milliseconds(1500),
       {{false, false, false, Late::Now}},
       {false, false, true, Late::Since}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir runtime("output-jobs");
    test::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path().string());
    test::ScopedEnv display_env("WAYLAND_DISPLAY", "wayland-jobs");
    std::mutex mutex;
    std::size_t served = 0;
    std::vector<std::chrono::steady_clock::time_point> listed_at;
    // Answers in the order requests arrive, following the case's script and then c.then, and notes
    // when each listing was asked for.
    test::SocketServer compositor(
        test::compositor_socket_path(runtime.path().string(), "wayland-jobs"),
        [&](const std::string& request) {
          std::lock_guard lock(mutex);
          if (request.find("list_outputs") != std::string::npos)
            listed_at.push_back(std::chrono::steady_clock::now());
          const std::size_t n = served++;
          return n < c.script.size() ? c.script[n] : c.then;
        },
        true);
    auto [tx, rx] = fenra::channel<WorkerResult>();
    const auto asked_at = std::chrono::steady_clock::now();
    // The second timing, 50 ms, is the spacing that the bound on the number of listings below
    // relies on; c.wait is how long the job keeps listing.
    output_config_worker(std::move(tx), {OutputChange::Enabled{"HDMI-A-1", false}}, 0, std::nullopt,
                         {std::chrono::milliseconds(1000), std::chrono::milliseconds(50), c.wait});
    std::vector<Seen> seen;
    // The channel is unbounded and the worker has already returned, so try_recv drains every
    // result it sent.
    while (auto r = rx.try_recv()) {
      const auto& o = std::get<WorkerResult::Outputs>(r->value);
      seen.push_back(
          {o.list.has_value(), o.list && !o.list->outputs.at(0).enabled, o.last, o.late});
    }
    EXPECT_TRUE(rx.closed());
    ASSERT_FALSE(seen.empty());
    // The last result is compared on its own; the ones before it must begin with the case's first
    // results.
    EXPECT_EQ(seen.back(), c.last);
    seen.pop_back();
    ASSERT_GE(seen.size(), c.first.size());
    EXPECT_EQ(std::vector<Seen>(seen.begin(), seen.begin() + std::ptrdiff_t(c.first.size())),
              c.first);
    // Any more were listings that came meanwhile, each reported as it was.
    for (std::size_t i = c.first.size(); i < seen.size(); ++i)
      EXPECT_EQ(seen[i], (Seen{true, false, false, Late::Since})) << i;
    std::lock_guard lock(mutex);
    ASSERT_FALSE(listed_at.empty());
    // Checked only for the bounded waits that end without the change showing.
    if (!c.last.off && c.wait < std::chrono::seconds(10)) {
      // The last listing was taken the whole wait after the change, and the wait was bounded.
      EXPECT_GE(listed_at.back() - asked_at, c.wait);
      // For example, 1500 ms / 50 ms = 30, so at most 32 listings.
      EXPECT_LE(listed_at.size(), 2 + c.wait / std::chrono::milliseconds(50));
    }
  }
}

TEST(OutputJobs, AGoneReceiverStillGetsTheListingAskedForAndTheJobEnds) {
  test::TempHome home;
  CompositorPeer peer({kListingReply});
  peer.export_env();
  auto [tx, rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  { auto dropped = std::move(rx); }
  outputs_refresh_worker(std::move(tx));  // returns although nobody takes its result
  // The listing is still requested although the job's result has nowhere to go.
  EXPECT_EQ(peer.finish(), std::vector<std::string>{kList});
}

}  // namespace
}  // namespace talvio
