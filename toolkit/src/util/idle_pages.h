#pragma once
// The code and read-only data of the program and its libraries stay in the resident set long
// after the code that touched them has run, most of it start-up's. At rest those pages are
// handed back: the kernel drops them from this process's page tables only, they stay in the
// page cache, and whatever runs next faults its own pages back in from there, as after the
// kernel's own reclaim.

#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fenra {

struct PageRange {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;

  bool operator==(const PageRange&) const = default;
};

// The whole pages of one loaded object (loaded at `base`, with these program headers) that can
// be dropped and read again from its file unchanged: those of its segments that are never
// written. Pages the relocations wrote before they were made read-only hold copies the file
// does not have and are kept, as is every segment of an object whose code is relocated in place.
std::vector<PageRange> droppable_pages(std::uintptr_t base, std::span<const ElfW(Phdr)> headers,
                                       bool text_relocations, std::size_t page_size);

// Drops those pages of every object loaded in this process, except the kernel's vDSO.
void release_idle_code_pages();

}  // namespace fenra
