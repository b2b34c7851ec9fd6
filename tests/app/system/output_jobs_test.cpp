// The monitors page's jobs against a compositor socket peer: the exact request each sends, the
// listing that always follows, and the one result each reports.

#include "system/output_jobs.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/compositor_peer.h"
#include "support/temp_env.h"

namespace talvio {
namespace {

using test::CompositorPeer;

// Each job ends by sending this newline-terminated request, on a connection of its own.
const std::string kList = R"({"action":"list_outputs"})"
                          "\n";

// What the compositor reports after the change: the external monitor switched off.
const std::string kListingReply =
    R"({"mode":"mirror","outputs":[{"connector":"eDP-1","primary":true,"enabled":true},)"
    R"({"connector":"HDMI-A-1","enabled":false}]})"
    "\n";

// The value kListingReply must parse to: "mirror" gives extend false, and the external output
// keeps Output's defaults, which must equal its reply of enabled false and no other fields.
OutputList reported_list() {
  Output internal;
  internal.connector = "eDP-1";
  internal.primary = true;
  internal.enabled = true;
  Output external;
  external.connector = "HDMI-A-1";
  return OutputList{{internal, external}, false};
}

// `run` starts one worker with the sender it is given; `requests` is what the peer must receive.
struct JobCase {
  const char* what;
  std::function<void(ResultSender)> run;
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
         // 1.75 is exact in a float, so the widened value is still 1.75 and prints without any
         // stray digits.
         output_config_worker(std::move(tx),
                              {OutputChange::Scale{"eDP-1", static_cast<double>(1.75f)}});
       },
       {R"({"action":"set_output_config","connector":"eDP-1","scale":1.75})"
        "\n",
        kList}},
      {"automatic scale",
       [](ResultSender tx) {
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
    // The peer answers its connections with these replies in order; export_env points the jobs at
    // it.
    CompositorPeer peer(replies);
    peer.export_env();
    auto [tx, rx] = bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
    c.run(std::move(tx));
    // finish gives the bytes of each connection in order, so this checks both the contents and the
    // count.
    EXPECT_EQ(peer.finish(), c.requests);
    EXPECT_EQ(rx.try_recv(), std::optional<WorkerResult>(WorkerResult::Outputs{reported_list()}));
    // Exactly one result, and the job let go of its sender.
    EXPECT_TRUE(rx.closed());
  }
}

// There is no compositor socket, so each job fails to connect yet must still send exactly one
// Outputs result, with no listing in it.
TEST(OutputJobs, WithoutACompositorEachJobStillReportsOnceWithNoList) {
  test::TempHome home;  // a runtime folder without the compositor's socket
  for (const auto& c : job_cases()) {
    SCOPED_TRACE(c.what);
    auto [tx, rx] = bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
    c.run(std::move(tx));
    EXPECT_EQ(rx.try_recv(), std::optional<WorkerResult>(WorkerResult::Outputs{std::nullopt}));
    EXPECT_TRUE(rx.closed());
  }
}

// The change gets "{}" and the listing gets an empty reply; both connections are still made, and
// the empty reply yields no list.
TEST(OutputJobs, ASilentCompositorAfterTheChangeGivesNoList) {
  CompositorPeer peer({"{}\n", ""});
  peer.export_env();
  auto [tx, rx] = bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  display_mode_worker(std::move(tx), true);
  EXPECT_EQ(peer.finish().size(), 2u);
  EXPECT_EQ(rx.try_recv(), std::optional<WorkerResult>(WorkerResult::Outputs{std::nullopt}));
}

// The receiver is destroyed before the job runs, so its send fails, and the worker must neither
// block nor skip the listing request.
TEST(OutputJobs, AGoneReceiverStillGetsTheListingAskedForAndTheJobEnds) {
  test::TempHome home;
  CompositorPeer peer({kListingReply});
  peer.export_env();
  auto [tx, rx] = bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  { auto dropped = std::move(rx); }
  outputs_refresh_worker(std::move(tx));  // returns although nobody takes its result
  EXPECT_EQ(peer.finish(), std::vector<std::string>{kList});
}

}  // namespace
}  // namespace talvio
