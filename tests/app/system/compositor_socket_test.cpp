// The compositor request socket: exact request bytes against a socket peer, and the strict
// reading of its replies.

#include "system/compositor_socket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "fenra/json_string.h"
#include "support/compositor_peer.h"

namespace talvio {
namespace {

using test::CompositorPeer;

// One row: a label, an action that reaches the compositor through the exported socket, and the
// exact bytes the peer must receive.
struct RequestCase {
  const char* what;
  std::function<void()> act;
  std::string bytes;
};

TEST(CompositorSocket, EveryActionSendsItsExactRequestLine) {
  const std::vector<RequestCase> cases = {
      {"get scale", [] { (void)read_output_scale(); },
       R"({"action":"get_output_scale"})"
       "\n"},
      {"set scale 1.25", [] { write_output_scale(1.25f); },
       R"({"action":"set_output_scale","scale":1.25})"
       "\n"},
      {"set scale 2", [] { write_output_scale(2.0f); },
       R"({"action":"set_output_scale","scale":2.00})"
       "\n"},
      {"set scale auto", [] { write_output_scale(0.0f); },
       R"({"action":"set_output_scale","scale":0.00})"
       "\n"},
      {"list outputs", [] { (void)query_outputs(); },
       R"({"action":"list_outputs"})"
       "\n"},
      {"output mode",
       [] { (void)compositor_request(output_mode_request("HDMI-A-1", "1920x1080@60.000")); },
       R"({"action":"set_output_config","connector":"HDMI-A-1","mode":"1920x1080@60.000"})"
       "\n"},
      {"output position",
       [] { (void)compositor_request(output_position_request("DP-2", -1280, 0)); },
       R"({"action":"set_output_config","connector":"DP-2","position":[-1280,0]})"
       "\n"},
      {"output on", [] { (void)compositor_request(output_enabled_request("DP-2", true)); },
       R"({"action":"set_output_config","connector":"DP-2","enabled":true})"
       "\n"},
      {"output off", [] { (void)compositor_request(output_enabled_request("DP-2", false)); },
       R"({"action":"set_output_config","connector":"DP-2","enabled":false})"
       "\n"},
      {"output scale", [] { configure_output_scale("eDP-1", 1.5); },
       R"({"action":"set_output_config","connector":"eDP-1","scale":1.50})"
       "\n"},
      {"extend", [] { (void)compositor_request(display_mode_request(true)); },
       R"({"action":"set_display_mode","mode":"extend"})"
       "\n"},
      {"mirror", [] { (void)compositor_request(display_mode_request(false)); },
       R"({"action":"set_display_mode","mode":"mirror"})"
       "\n"},
      // The raise request of a second start carries no line feed.
      {"raise", [] { compositor_activate_app_id("talvio-settings"); },
       R"({"action":"activate_app_id","app_id":"talvio-settings"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The replies are fixed before the action runs. finish yields what the peer received, which is
    // compared here with a single request.
    CompositorPeer peer({"{}\n"});
    peer.export_env();
    c.act();
    EXPECT_EQ(peer.finish(), std::vector<std::string>{c.bytes});
  }
}

TEST(CompositorSocket, TextValuesFromARepliedOutputAreEscapedNotSpliced) {
  // A connector or mode name with a quote or backslash must stay one string value and must
  // not add members to the request.
  const std::string connector = "DP-\"1\\";
  // The mode text tries to close its string, add an enabled member and end the line. Correct
  // escaping keeps it one value, so each request has no raw line feed and the parsed mode request
  // has exactly three members: action, connector and mode.
  const std::string mode = "800x600\",\"enabled\":false,\"x\":\"\n";
  for (const auto& request :
       {output_mode_request(connector, mode), output_position_request(connector, 1, 2),
        output_enabled_request(connector, true), output_scale_request(connector, 2.0)}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(request.find('\n'), std::string::npos);
    auto doc = nlohmann::json::parse(request);
    EXPECT_EQ(doc.at("connector"), connector);
  }
  auto doc = nlohmann::json::parse(output_mode_request(connector, mode));
  EXPECT_EQ(doc.at("mode"), mode);
  EXPECT_EQ(doc.size(), 3u);
  // In the escaped form the quote becomes \" and the backslash becomes \\.
  EXPECT_EQ(output_mode_request(connector, "a"),
            R"({"action":"set_output_config","connector":"DP-\"1\\","mode":"a"})");
  EXPECT_EQ(fenra::json_string(std::string("\x01\t", 2)), R"("\u0001\t")");
  EXPECT_EQ(fenra::json_string("Écran ü"), "\"Écran ü\"");
}

// compositor_request keeps the reply up to and including the first line feed and drops the rest. A
// reply with no line feed is taken whole, a connection closed without a reply gives an empty
// string rather than nullopt, and bytes that are not UTF-8 give nullopt.
TEST(CompositorSocket, ReplyIsOneLineWithItsLineFeedOrNothing) {
  struct Case {
    const char* what;
    std::string sent;
    std::optional<std::string> reply;
  };
  const std::vector<Case> cases = {
      {"one line", "{\"a\":1}\nrest\n", "{\"a\":1}\n"},
      {"no line feed", "{\"a\":1}", "{\"a\":1}"},
      {"closed without reply", "", ""},
      {"not utf-8", "{\"a\":\"\xff\"}\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CompositorPeer peer({c.sent});
    peer.export_env();
    EXPECT_EQ(compositor_request(list_outputs_request()), c.reply);
    peer.finish();
  }
}

// Each missing or unusable part of the socket path gives nullopt, or the fallback of the reading
// function: (0, 1) for the scale pair and nullopt for the output list. export_env restores both
// variables before the next one is removed.
TEST(CompositorSocket, NoSocketPathMeansNoConnection) {
  CompositorPeer peer({});
  peer.export_env();
  ::unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(compositor_request(list_outputs_request()), std::nullopt);
  EXPECT_EQ(read_output_scale(), std::make_pair(0.0f, 1.0f));
  peer.export_env();
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(query_outputs(), std::nullopt);
  // A path longer than a Unix socket address holds.
  ::setenv("XDG_RUNTIME_DIR", (peer.runtime_dir() + "/" + std::string(120, 'x')).c_str(), 1);
  EXPECT_EQ(compositor_request(list_outputs_request()), std::nullopt);
  // Nobody listening.
  ::setenv("XDG_RUNTIME_DIR", peer.runtime_dir().c_str(), 1);
  ::setenv("WAYLAND_DISPLAY", "wayland-none", 1);
  EXPECT_EQ(compositor_request(list_outputs_request()), std::nullopt);
  compositor_activate_app_id("talvio-settings");  // ignored failure
  // Nothing reached the peer, because each step failed before reaching its socket.
  EXPECT_TRUE(peer.finish().empty());
}

// read_output_scale finds the scale and automatic numbers in the raw text, and each falls back to
// its own default (0 for scale, 1 for automatic). In {"other":3,"scale":2.} the scale 2. is read
// although automatic is missing, giving (2, 1). Negative values, booleans, quoted numbers, null
// and malformed numbers all count as unreadable. A space after the colon is not matched, so
// {"scale": 1.5} gives (0, 1).
TEST(CompositorSocket, ScaleReplyFieldsAreReadWithoutAParser) {
  struct Case {
    std::string reply;
    std::pair<float, float> scales;
  };
  const std::vector<Case> cases = {
      {R"({"scale":1.5,"automatic":2})", {1.5f, 2.0f}},
      {R"({"scale":0,"automatic":1.75})", {0.0f, 1.75f}},
      {R"({"scale": 1.5})", {0.0f, 1.0f}},
      {R"({"scale":-1.5,"automatic":true})", {0.0f, 1.0f}},
      {R"({"scale":null,"automatic":"2"})", {0.0f, 1.0f}},
      {R"({"scale":1.2.3,"automatic":.})", {0.0f, 1.0f}},
      {R"({"other":3,"scale":2.})", {2.0f, 1.0f}},
      {"", {0.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    CompositorPeer peer({c.reply + "\n"});
    peer.export_env();
    EXPECT_EQ(read_output_scale(), c.scales);
    peer.finish();
  }
  // With a repeated key the first occurrence wins, and a longer key such as scales does not match
  // scale.
  EXPECT_EQ(reply_number_field(R"({"scale":1.25,"scale":2})", "scale"), 1.25f);
  EXPECT_EQ(reply_number_field(R"({"scales":1})", "scale"), std::nullopt);
}

// An Output with only its connector set and every other field at its default, which is what the
// short forms parse to.
Output only_connector(std::string c) {
  Output o;
  o.connector = std::move(c);
  return o;
}

// Each output may be an object with named fields or an array with the same fields in order, and a
// short array fills only its leading fields. Unknown keys such as serial and x are ignored, and a
// null position counts as absent. The flag is true for mode "extend" and false for "mirror" and
// "Extend", so the match is case-sensitive. A wrong type, a null text, a fractional position or
// one past 2147483647, an output without connector, or anything but whitespace after the object
// rejects the whole reply.
TEST(CompositorSocket, OutputListIsReadStrictlyOrNotAtAll) {
  Output full;
  full.connector = "eDP-1";
  full.make = "BOE";
  full.model = "NV140";
  full.external = false;
  full.primary = true;
  full.enabled = true;
  full.auto_scale = 1.5;
  full.scale = 0;
  full.scale_applied = 1.5;
  full.current_mode = "1920x1080@60.000";
  full.modes = {"1920x1080@60.000", "1280x720@60.000"};
  full.position = std::make_pair(0, -10);
  full.logical_size = std::make_pair(1280, 720);
  const std::string full_json =
      R"({"connector":"eDP-1","make":"BOE","model":"NV140","external":false,"primary":true,)"
      R"("enabled":true,"auto_scale":1.5,"scale":0,"scale_applied":1.5,)"
      R"("current_mode":"1920x1080@60.000","modes":["1920x1080@60.000","1280x720@60.000"],)"
      R"("position":[0,-10],"logical_size":[1280,720],"serial":"X1"})";
  // The same output as full_json in array form, in the same field order and without serial.
  const std::string full_array =
      R"(["eDP-1","BOE","NV140",false,true,true,1.5,0,1.5,"1920x1080@60.000",)"
      R"(["1920x1080@60.000","1280x720@60.000"],[0,-10],[1280,720]])";

  struct Case {
    const char* what;
    std::string reply;
    std::optional<OutputList> list;
  };
  const std::vector<Case> cases = {
      {"full object", R"({"mode":"extend","outputs":[)" + full_json + "]}\n",
       OutputList{{full}, true}},
      {"full array form", R"({"mode":"extend","outputs":[)" + full_array + "]}",
       OutputList{{full}, true}},
      {"short array form", R"({"mode":"mirror","outputs":[["HDMI-A-1"]]})",
       OutputList{{only_connector("HDMI-A-1")}, false}},
      {"only connector, other case of mode",
       R"({"mode":"Extend","outputs":[{"connector":"DP-1","position":null}],"x":1})",
       OutputList{{only_connector("DP-1")}, false}},
      {"empty list", "{\"mode\":\"extend\",\"outputs\":[]} \t\r\n", OutputList{{}, true}},
      {"no mode", R"({"outputs":[])", std::nullopt},
      {"mode not a string", R"({"mode":1,"outputs":[]})", std::nullopt},
      {"no outputs", R"({"mode":"extend"})", std::nullopt},
      {"outputs not an array", R"({"mode":"extend","outputs":{}})", std::nullopt},
      {"fractional position",
       R"({"mode":"extend","outputs":[{"connector":"a","position":[10.5,0]}]})", std::nullopt},
      {"position out of range",
       R"({"mode":"extend","outputs":[{"connector":"a","position":[2147483648,0]}]})",
       std::nullopt},
      {"position of three", R"({"mode":"extend","outputs":[{"connector":"a","position":[1,2,3]}]})",
       std::nullopt},
      {"one output without connector",
       R"({"mode":"extend","outputs":[{"connector":"a"},{"make":"b"}]})", std::nullopt},
      {"null text", R"({"mode":"extend","outputs":[{"connector":"a","make":null}]})", std::nullopt},
      {"number as flag", R"({"mode":"extend","outputs":[{"connector":"a","enabled":1}]})",
       std::nullopt},
      {"mode list with a number", R"({"mode":"extend","outputs":[{"connector":"a","modes":[1]}]})",
       std::nullopt},
      {"empty array form", R"({"mode":"extend","outputs":[[]]})", std::nullopt},
      {"array form too long",
       R"({"mode":"extend","outputs":[)" + full_array.substr(0, full_array.size() - 1) + ",1]]}",
       std::nullopt},
      {"trailing garbage", R"({"mode":"extend","outputs":[]}x)", std::nullopt},
      {"two values", R"({"mode":"extend","outputs":[]}{})", std::nullopt},
      {"not an object", "[]", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_outputs_reply(c.reply), c.list);
  }
  // And through the socket, as the output jobs read it.
  CompositorPeer peer({cases[0].reply});
  peer.export_env();
  EXPECT_EQ(query_outputs(), cases[0].list);
  peer.finish();
}

// nearest_scale_step returns an index into its own step table. Values past the top stay at 6,
// values below the bottom, negative values and NaN give 0, and a value halfway between two steps
// takes the lower index.
TEST(CompositorSocket, NearestScaleStepPrefersTheLowerStepOnATie) {
  const std::vector<std::pair<float, std::size_t>> cases = {
      {1.0f, 0},  {1.125f, 0}, {1.2f, 1},  {1.375f, 1}, {1.5f, 2},  {2.25f, 4},
      {2.75f, 5}, {3.0f, 6},   {10.0f, 6}, {0.2f, 0},   {-1.0f, 0}, {NAN, 0},
  };
  for (auto [value, step] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(nearest_scale_step(value), step);
  }
}

}  // namespace
}  // namespace talvio
