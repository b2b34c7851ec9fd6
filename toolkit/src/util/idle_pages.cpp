/*
 * Finds, for each loaded object, the whole pages of its read-only segments that still match the
 * file and that no write has touched, and drops them with madvise. release_idle_code_pages feeds
 * droppable_pages each object that dl_iterate_phdr reports.
 */
#include "util/idle_pages.h"

#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace fenra {

std::vector<PageRange> droppable_pages(std::uintptr_t base, std::span<const ElfW(Phdr)> headers,
                                       bool text_relocations, std::size_t page_size) {
  std::vector<PageRange> out;
  if (text_relocations || page_size == 0) return out;
  std::vector<PageRange> written;
  for (const auto& h : headers) {
    const std::uintptr_t start = base + h.p_vaddr, end = start + h.p_memsz;
    // RELRO ranges and writable segments may differ from the file, so they are subtracted below.
    if (h.p_type == PT_GNU_RELRO || (h.p_type == PT_LOAD && (h.p_flags & PF_W)))
      written.push_back({start, end});
  }
  for (const auto& h : headers) {
    if (h.p_type != PT_LOAD || (h.p_flags & PF_W) || h.p_memsz == 0) continue;
    // Whole pages only: a page shared with a neighbour may hold that neighbour's data.
    std::uintptr_t start = base + h.p_vaddr, end = start + h.p_filesz;
    // Rounds inward over the file-backed part only. With 4096-byte pages, a segment at 0x1100 with
    // 0x3000 file bytes becomes 0x2000 to 0x4000. A write range 0x3800 to 0x3900 rounds out to
    // 0x3000 to 0x4000, which leaves 0x2000 to 0x3000.
    start = (start + page_size - 1) / page_size * page_size;
    end = end / page_size * page_size;
    // Cut away whatever was written, rounded out to whole pages.
    std::vector<PageRange> pieces{{start, end}};
    for (const auto& w : written) {
      const std::uintptr_t ws = w.start / page_size * page_size;
      const std::uintptr_t we = (w.end + page_size - 1) / page_size * page_size;
      std::vector<PageRange> kept;
      for (const auto& p : pieces) {
        if (we <= p.start || ws >= p.end) {
          kept.push_back(p);
          continue;
        }
        if (p.start < ws) kept.push_back({p.start, ws});
        if (we < p.end) kept.push_back({we, p.end});
      }
      pieces = std::move(kept);
    }
    // A segment smaller than a page, or one cut away entirely, leaves an empty or inverted piece,
    // and that piece is skipped.
    for (const auto& p : pieces)
      if (p.start < p.end) out.push_back(p);
  }
  return out;
}

namespace {

bool relocates_text(const dl_phdr_info& info) {
  for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
    if (info.dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    const auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + info.dlpi_phdr[i].p_vaddr);
    for (; d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL)))
        return true;
  }
  return false;
}

int release_object(dl_phdr_info* info, std::size_t, void*) {
  // The vDSO is recognised by a load segment mapped at the address the kernel reports for it.
  const auto vdso = static_cast<std::uintptr_t>(getauxval(AT_SYSINFO_EHDR));
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_LOAD && vdso != 0 &&
        info->dlpi_addr + info->dlpi_phdr[i].p_vaddr == vdso)
      return 0;
  // The page size is read once and reused for every object.
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (const auto& r : droppable_pages(info->dlpi_addr, {info->dlpi_phdr, info->dlpi_phnum},
                                       relocates_text(*info), page))
    madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED);
  return 0;
}

}  // namespace

void release_idle_code_pages() {
  dl_iterate_phdr(release_object, nullptr);
}

}  // namespace fenra
