/*
 * Tests the handing back of code pages: droppable_pages picks the whole pages of loaded segments
 * that are never written, and release_idle_code_pages releases such pages of the running process.
 * The first test checks the selection on made-up program headers at a fixed base; the second
 * checks that resident file memory falls and that code and constants still give the same results
 * afterwards.
 */
#include "util/idle_pages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fenra {
namespace {

// Passed to droppable_pages explicitly, so the ranges in the cases do not depend on the machine's
// page size.
constexpr std::size_t kPage = 0x1000;

// Builds a program header whose file and memory sizes are equal.
ElfW(Phdr) segment(ElfW(Word) type, ElfW(Word) flags, ElfW(Addr) vaddr, ElfW(Xword) size) {
  ElfW(Phdr) h{};
  h.p_type = type;
  h.p_flags = flags;
  h.p_vaddr = vaddr;
  h.p_filesz = size;
  h.p_memsz = size;
  return h;
}

TEST(IdlePages, OnlyWholePagesOfSegmentsThatAreNeverWrittenAreDropped) {
  struct Case {
    const char* name;
    std::vector<ElfW(Phdr)> headers;
    bool text_relocations;
    std::vector<PageRange> dropped;  // relative to the load base 0x10000000
  };
  constexpr std::uintptr_t B = 0x10000000;
  // In the first case the writable segment and the PT_DYNAMIC header inside it stay; a segment
  // from 0x800 to 0x3800 yields whole pages only from 0x1000 to 0x3000; the RELRO span 0x2000 to
  // 0x3800 is kept rounded out to 0x4000; a segment from 0x100 to 0x300 holds no whole page.
  const Case cases[] = {
      {"headers, code and read-only data go; data stays",
       {segment(PT_LOAD, PF_R, 0, 0x2000), segment(PT_LOAD, PF_R | PF_X, 0x2000, 0x5000),
        segment(PT_LOAD, PF_R, 0x7000, 0x1800), segment(PT_LOAD, PF_R | PF_W, 0x9000, 0x3000),
        segment(PT_DYNAMIC, PF_R | PF_W, 0x9800, 0x200)},
       false,
       {{B, B + 0x2000}, {B + 0x2000, B + 0x7000}, {B + 0x7000, B + 0x8000}}},
      {"a page shared with a neighbour is kept",
       {segment(PT_LOAD, PF_R | PF_X, 0x0800, 0x3000)},
       false,
       {{B + 0x1000, B + 0x3000}}},
      {"pages relocated before being made read-only are kept",
       {segment(PT_LOAD, PF_R, 0, 0x6000), segment(PT_GNU_RELRO, PF_R, 0x2000, 0x1800)},
       false,
       {{B, B + 0x2000}, {B + 0x4000, B + 0x6000}}},
      {"code relocated in place is kept",
       {segment(PT_LOAD, PF_R | PF_X, 0, 0x4000)},
       true,
       {}},
      {"a segment smaller than a page is kept",
       {segment(PT_LOAD, PF_R, 0x100, 0x200)},
       false,
       {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(droppable_pages(B, c.headers, c.text_relocations, kPage), c.dropped) << c.name;
}

// Pages of files this process has mapped and touched, in kB.
std::size_t resident_file_kb() {
  // Reads the RssFile line of /proc/self/status; with no such line the result is 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssFile:", 0) == 0) return std::stoul(line.substr(8));
  return 0;
}

// Recursive, so that running it executes code from pages that may have been handed back.
int fib(int n) {
  return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

TEST(IdlePages, CodeRunsTheSameAfterItsPagesAreHandedBack) {
  // Computed before the release, as the answer the later runs must match.
  const int before_value = fib(20);
  const std::string text = std::to_string(before_value) + " pages";
  const std::size_t before = resident_file_kb();
  release_idle_code_pages();
  const std::size_t after = resident_file_kb();
  EXPECT_LT(after, before);
  // Code and constant data of the test, the C++ library and libc are read back in as they were.
  EXPECT_EQ(fib(20), before_value);
  EXPECT_EQ(std::to_string(fib(20)) + " pages", text);
  EXPECT_EQ(std::string("constant data").size(), 13u);
}

}  // namespace
}  // namespace fenra
