/*
 * Checks that the xkb keyboard wrapper turns evdev key codes into keysyms and text under the
 * modifiers in force. It also loads keymaps in three ways: by layout and variant name, from a
 * compositor's file descriptor (including a sealed read-only one), and through a compose table for
 * dead keys. Most tests build a US keyboard by name first, so a later load that fails can be
 * checked against a layout already in force. Keymaps passed by descriptor are written into a memfd
 * as the text of another keyboard plus its NUL terminator, and the descriptor is then checked to
 * be closed.
 */
#include "input/keyboard/xkb_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <string>

namespace fenra {
namespace {

// evdev codes of the keys the tests press.
constexpr std::uint32_t kKeyA = 30, kKeyE = 18, kKeyApostrophe = 40, kKeyGrave = 41;
constexpr std::uint32_t kKeyBackspace = 14, kKeyTab = 15;

// Builds a keyboard with no compose locale and loads the named US variant; an empty variant is
// passed through as is.
std::unique_ptr<XkbKeyboard> us_keyboard(const std::string& variant = {}) {
  auto k = XkbKeyboard::create(std::nullopt);
  EXPECT_TRUE(k->load_keymap_names("us", variant).ok());
  return k;
}

// Writes the text together with the NUL terminator of c_str(), so the size handed to the loader is
// text.size() + 1; for "ab" that is three bytes.
int memfd_with(const std::string& text) {
  int fd = memfd_create("keymap", MFD_CLOEXEC);
  EXPECT_EQ(write(fd, text.c_str(), text.size() + 1), static_cast<ssize_t>(text.size() + 1));
  return fd;
}

// F_GETFD fails on a closed descriptor, so this reports whether the loader closed the fd it was
// given.
bool fd_open(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

TEST(XkbKeyboard, KeysGiveKeysymsAndTextWithTheModifiersInForce) {
  auto k = us_keyboard();
  // Masks are looked up by name in the loaded keymap rather than written as fixed bits.
  const std::uint32_t shift = k->modifier_mask("Shift"), ctrl = k->modifier_mask("Control");
  struct Case {
    std::uint32_t depressed, code, keysym;
    std::optional<std::string> text;
    ModifierState mods;
  };
  // In the expected ModifierState, Shift shows as {true, false} and Control as {false, true};
  // Control with A yields the control character 0x01 while the keysym stays 'a', and Shift+Tab has
  // a keysym but no text.
  const Case cases[] = {
      {0, kKeyA, 'a', "a", {}},
      {shift, kKeyA, 'A', "A", {true, false}},
      {ctrl, kKeyA, 'a', "\x01", {false, true}},
      {0, kKeyBackspace, 0xFF08, "\b", {}},
      {shift, kKeyTab, 0xFE20, std::nullopt, {true, false}},
  };
  for (const auto& c : cases) {
    // Each case sets only the depressed mask, with latched, locked and group all zero, and the
    // returned flags must match before the key is decoded.
    EXPECT_EQ(k->update_modifiers(c.depressed, 0, 0, 0), c.mods);
    auto e = k->decode(7, c.code, true);
    EXPECT_EQ(e.keysym, c.keysym) << c.code;
    EXPECT_EQ(e.text, c.text) << c.code;
    // The time and raw code come back unchanged from the decode arguments.
    EXPECT_EQ(e.time, 7u);
    EXPECT_EQ(e.raw_code, c.code);
    // Releases carry no text.
    EXPECT_EQ(k->decode(8, c.code, false).text, std::nullopt);
  }
}

TEST(XkbKeyboard, CompositorKeymapIsReadFromItsDescriptorWhichIsClosed) {
  auto source = us_keyboard("dvorak");
  // The receiving keyboard has no keymap of its own, so a dvorak result can only come from the
  // text read through the descriptor.
  auto k = XkbKeyboard::create(std::nullopt);
  int fd = memfd_with(source->keymap_text());
  auto size = static_cast<std::uint32_t>(source->keymap_text().size() + 1);
  ASSERT_TRUE(k->load_keymap_fd(1, fd, size).ok());
  EXPECT_FALSE(fd_open(fd));
  EXPECT_EQ(k->decode(0, kKeyE, true).keysym, static_cast<std::uint32_t>('.'));  // dvorak
}

TEST(XkbKeyboard, AKeymapThatFailsLeavesThePreviousOneInForce) {
  struct Case {
    std::uint32_t format;
    std::string text;
    bool empty_size;
  };
  const Case cases[] = {
      {1, "xkb_keymap { this does not compile", false},
      {2, "xkb_keymap {};", false},  // not the xkb text format
      {1, "", true},
  };
  for (const auto& c : cases) {
    auto k = us_keyboard();
    int fd = memfd_with(c.text);
    // The third case passes size 0, which must fail even though the memfd holds a valid empty
    // string.
    auto r = k->load_keymap_fd(c.format, fd, c.empty_size ? 0 : c.text.size() + 1);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_FALSE(fd_open(fd));
    // After the failed load, A still types "a" under the US keymap that us_keyboard loaded.
    EXPECT_EQ(k->decode(0, kKeyA, true).text, std::optional<std::string>("a"));
  }
}

TEST(XkbKeyboard, ASealedReadOnlyKeymapIsAccepted) {
  // Compositors hand out write-sealed keymaps that can only be mapped without write access.
  auto source = us_keyboard();
  auto text = source->keymap_text();
  int fd = memfd_create("keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(write(fd, text.c_str(), text.size() + 1), static_cast<ssize_t>(text.size() + 1));
  // These seals make the memfd refuse any writable mapping, so the load succeeds only if the
  // loader maps the keymap read-only.
  ASSERT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL), 0);
  auto k = XkbKeyboard::create(std::nullopt);
  EXPECT_TRUE(k->load_keymap_fd(1, fd, static_cast<std::uint32_t>(text.size() + 1)).ok());
  EXPECT_EQ(k->decode(0, kKeyA, true).text, std::optional<std::string>("a"));
}

TEST(XkbKeyboard, DeadKeysComposeThroughTheComposeTable) {
  auto k = us_keyboard("intl");
  // A fixture Compose file with the "C" locale keeps results independent of the system's tables.
  ASSERT_TRUE(k->load_compose_file(TALVIO_SOURCE_DIR "/tests/fixtures/keyboard/Compose", "C").ok());
  const std::uint32_t shift = k->modifier_mask("Shift");
  struct Step {
    std::uint32_t mods, code;
    std::optional<std::string> text;
  };
  // ' is dead_acute and ` dead_grave on the intl variant.
  const std::vector<std::vector<Step>> sequences = {
      {{0, kKeyApostrophe, std::nullopt}, {0, kKeyE, "é"}},
      {{0, kKeyGrave, std::nullopt}, {0, kKeyA, "à"}},
      {{0, kKeyApostrophe, std::nullopt}, {0, kKeyA, "á"}, {0, kKeyA, "a"}},
      // An unknown sequence is cancelled and types nothing.
      {{0, kKeyGrave, std::nullopt}, {0, kKeyE, std::nullopt}, {0, kKeyE, "e"}},
      {{shift, kKeyA, "A"}},
  };
  // Compose state carries over between sequences, so each sequence must end with its dead-key
  // state resolved or cancelled.
  for (const auto& seq : sequences) {
    for (const auto& step : seq) {
      k->update_modifiers(step.mods, 0, 0, 0);
      EXPECT_EQ(k->decode(0, step.code, true).text, step.text) << step.code;
      // Each key is released after its press; releases carry no text and should leave the compose
      // state unchanged.
      k->decode(0, step.code, false);
    }
  }
}

TEST(XkbKeyboard, TheSystemComposeTableOfTheLocaleIsUsedWhenThereIsOne) {
  auto k = XkbKeyboard::create("en_US.UTF-8");
  // The test depends on the host's installed compose tables and is skipped where en_US.UTF-8 has
  // none.
  if (!k->has_compose()) GTEST_SKIP() << "no compose table for en_US.UTF-8 here";
  ASSERT_TRUE(k->load_keymap_names("us", "intl").ok());
  EXPECT_EQ(k->decode(0, kKeyApostrophe, true).text, std::nullopt);
  EXPECT_EQ(k->decode(0, kKeyE, true).text, std::optional<std::string>("é"));
}

}  // namespace
}  // namespace fenra
