/*
 * Checks the location, privacy, privacy-protection, security-status and fingerprint pages. One
 * table test covers each page's outline and row titles, checks that its list rows send no message,
 * and checks that any switch on it is the location toggle. Two more tables map firewall, SELinux
 * and fingerprint state to the detail texts of named rows.
 */
#include "ui/privacy_pages.h"

#include "page_shape.h"

namespace talvio::test {
namespace {

using fenra::Element;

class PrivacyPages : public PageTest {};

TEST_F(PrivacyPages, EachPageHasItsRowsInOrder) {
  struct Case {
    // A function pointer lets one table drive every page builder over the same state.
    Element (*build)(const State&);
    const char* shape;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {location_page, "column switch spacer", {}},
      {privacy_page, "column switch divider row spacer", {"Firewall"}},
      {privacy_protection_page, "column row row divider switch spacer", {"Firewall", "SELinux"}},
      {security_status_page, "column row row spacer", {"Firewall", "SELinux"}},
      {fingerprint_page,
       "column row row row spacer",
       {"Fingerprint daemon", "Fingerprint", "Face unlock"}},
  };
  state.location_enabled = true;
  for (const auto& c : cases) {
    const auto root = c.build(state);
    EXPECT_EQ(shape(root), c.shape);
    EXPECT_EQ(tree::titles(root), c.titles) << c.shape;
    // The rows only display status: none of them carries a message.
    for (const auto* row : tree::all<Element::ListItem>(root)) EXPECT_FALSE(msg_of(row->message));
    // The location switch is the only control, the same on every page that has it.
    for (const auto* sw : tree::all<Element::Switch>(root)) {
      EXPECT_EQ(sw->label, "Location Services");
      EXPECT_TRUE(sw->on);
      EXPECT_EQ(msg_of(sw->message), Msg(Msg::ToggleLocation{}));
    }
  }
}

TEST_F(PrivacyPages, SecurityStatusTexts) {
  struct Case {
    bool firewall;
    std::optional<std::string> selinux;
    const char* firewall_text;
    const char* selinux_text;
  };
  const Case cases[] = {
      {true, "Enforcing", "Active", "Enforcing"},
      {false, std::nullopt, "Inactive", "Not available"},
  };
  for (const auto& c : cases) {
    state.firewall_active = c.firewall;
    state.selinux_mode = c.selinux;
    const auto root = security_status_page(state);
    EXPECT_EQ(tree::item(root, "Firewall")->detail, c.firewall_text);
    EXPECT_EQ(tree::item(root, "SELinux")->detail, c.selinux_text);
  }
}

TEST_F(PrivacyPages, FingerprintEnrolmentNeedsTheService) {
  struct Case {
    bool service, enrolled;
    const char* service_text;
    const char* finger_text;
  };
  // Without the service, the Fingerprint row says "Service unavailable" whatever the enrolment
  // flag. Face unlock reads "Not enrolled" in all four cases.
  const Case cases[] = {
      {false, true, "Inactive", "Service unavailable"},
      {false, false, "Inactive", "Service unavailable"},
      {true, true, "Active", "Enrolled"},
      {true, false, "Active", "Not enrolled"},
  };
  for (const auto& c : cases) {
    state.fingerprint_service_active = c.service;
    state.fingerprints_enrolled = c.enrolled;
    const auto root = fingerprint_page(state);
    EXPECT_EQ(tree::item(root, "Fingerprint daemon")->detail, c.service_text);
    EXPECT_EQ(tree::item(root, "Fingerprint")->detail, c.finger_text);
    EXPECT_EQ(tree::item(root, "Face unlock")->detail, "Not enrolled");
  }
}

}  // namespace
}  // namespace talvio::test
