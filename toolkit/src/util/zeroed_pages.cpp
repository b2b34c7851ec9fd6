/*
 * Hands out zeroed buffers from two sources: requests under 256 KiB come from calloc, and larger
 * ones from a private anonymous mapping rounded up to whole pages and populated when it is mapped.
 * ZeroedPages records which source it used in map_, so release can either munmap the whole rounded
 * length or free the heap block. Moves take all four fields and leave the source empty, so each
 * buffer is released once. populate_pages works on any writable range, widening it to page bounds
 * first.
 */
#include "util/zeroed_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifndef MADV_POPULATE_WRITE
// Some kernel headers lack the name; the result of madvise is not checked, so a kernel that
// rejects the request leaves the pages as they were.
#define MADV_POPULATE_WRITE 23
#endif

namespace fenra {

namespace {

// Below this the heap serves: its pages are mostly there already.
constexpr std::size_t kMapFrom = 256 * 1024;

std::size_t page_size() {
  static const std::size_t size = [] {
    const long s = ::sysconf(_SC_PAGESIZE);
    return s > 0 ? static_cast<std::size_t>(s) : std::size_t{4096};
  }();
  return size;
}

std::size_t round_up(std::size_t v, std::size_t to) {
  return (v + to - 1) / to * to;
}

}  // namespace

void populate_pages(void* data, std::size_t bytes) {
  if (!data || bytes == 0) return;
  const std::size_t page = page_size();
  // Example with 4096-byte pages: data at 0x1010 for 0x2000 bytes gives start 0x1000 and end
  // 0x4000, three whole pages.
  const auto start = reinterpret_cast<std::uintptr_t>(data) / page * page;
  const auto end = round_up(reinterpret_cast<std::uintptr_t>(data) + bytes, page);
  ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

ZeroedPages::ZeroedPages(std::size_t bytes) {
  if (bytes == 0) return;
  if (bytes < kMapFrom) {
    data_ = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    if (!data_) throw std::bad_alloc();
    size_ = bytes;
    return;
  }
  const std::size_t len = round_up(bytes, page_size());
  void* m = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                   -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  map_ = m;
  map_len_ = len;
  data_ = static_cast<std::uint8_t*>(m);
  size_ = bytes;
}

ZeroedPages::~ZeroedPages() {
  release();
}

ZeroedPages::ZeroedPages(ZeroedPages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      map_(std::exchange(other.map_, nullptr)),
      map_len_(std::exchange(other.map_len_, 0)) {}

ZeroedPages& ZeroedPages::operator=(ZeroedPages&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    map_ = std::exchange(other.map_, nullptr);
    map_len_ = std::exchange(other.map_len_, 0);
  }
  return *this;
}

void ZeroedPages::release() noexcept {
  if (map_)
    ::munmap(map_, map_len_);
  else
    std::free(data_);
  data_ = nullptr;
  size_ = 0;
  map_ = nullptr;
  map_len_ = 0;
}

}  // namespace fenra
