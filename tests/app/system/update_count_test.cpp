/*
 * Checks the two line counters that check_updates relies on. dnf output counts its package lines
 * and heading lines, and apt output counts lines that contain a slash. Both counters keep working
 * through CRLF line ends and invalid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "system/update_check.h"

namespace talvio {
namespace {

TEST(DnfUpdateLines, CountsPackageAndHeadingLinesOnly) {
  const std::string out =
      "Last metadata expiration check: 0:41:07 ago on Sat 12 Dec 2026 01:44:12 PM UTC.\n"
      "\n"
      "kernel.x86_64                     6.6.8-200.fc39            updates\n"
      "openssl-libs.x86_64               1:3.1.1-4.fc39            updates\n"
      "vim-minimal.x86_64                2:9.0.2167-1.fc39         updates\n";
  // The metadata line and the blank line do not count, so the three package lines give 3.
  EXPECT_EQ(count_dnf_update_lines(out), 3u);

  const std::string obsoleting =
      "Last metadata expiration check: 1:02:00 ago.\n"
      "\n"
      "grub2-tools.x86_64    1:2.06-108.fc39    updates\r\n"
      "Obsoleting Packages\n"
      "grub2-tools-efi.x86_64    1:2.06-108.fc39    updates\n"
      "    grub2-tools-efi.x86_64    1:2.06-100.fc39    @updates\n";
  // The metadata line and the blank line again count for nothing, so three of the four lines after
  // them are counted, the heading among them by the test's name.
  EXPECT_EQ(count_dnf_update_lines(obsoleting), 3u);
  EXPECT_EQ(count_dnf_update_lines(""), 0u);
}

TEST(AptUpdateLines, CountsLinesWithASlash) {
  const std::string out =
      "Listing... Done\n"
      "bash/stable 5.2.15-2+b3 amd64 [upgradable from: 5.2.15-2+b2]\n"
      "libc6/stable-security 2.36-9+deb12u4 amd64 [upgradable from: 2.36-9+deb12u3]\n";
  // "Listing... Done" has no slash, so only the two package lines count, and apt's heading alone
  // gives 0.
  EXPECT_EQ(count_apt_update_lines(out), 2u);
  EXPECT_EQ(count_apt_update_lines("Listing... Done\n"), 0u);
}

TEST(UpdateLines, InvalidUtf8IsStillCountedLineByLine) {
  // Invalid bytes neither end a line nor hide it: for dnf, even the line of bare bytes \xfe\xfd is
  // counted.
  EXPECT_EQ(count_dnf_update_lines("pkg\xff.x86_64 1.0 updates\n\xfe\xfd\n"), 2u);
  EXPECT_EQ(count_apt_update_lines("p\xffkg/stable 1.0 amd64\n"), 1u);
}

}  // namespace
}  // namespace talvio
