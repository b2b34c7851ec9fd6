#pragma once
// Zeroed memory for large pixel buffers, taken from the kernel in one piece. A buffer filled
// page by page costs one page fault per 4 KiB on its first frame, and on some machines (virtual
// machines in particular) a page fault costs as much as drawing the page; here the kernel hands
// the zeroed pages over in one call instead. Small sizes come from the ordinary heap, zeroed.

#include <cstddef>
#include <cstdint>
#include <span>

namespace fenra {

class ZeroedPages {
 public:
  ZeroedPages() = default;
  // `bytes` zeroed bytes (none for 0); throws std::bad_alloc when there is no memory.
  explicit ZeroedPages(std::size_t bytes);
  ~ZeroedPages();
  ZeroedPages(ZeroedPages&& other) noexcept;
  ZeroedPages& operator=(ZeroedPages&& other) noexcept;
  ZeroedPages(const ZeroedPages&) = delete;
  ZeroedPages& operator=(const ZeroedPages&) = delete;

  std::span<std::uint8_t> span() const { return {data_, size_}; }
  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  void release() noexcept;

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* map_ = nullptr;  // the mapping when the memory is mapped, else heap memory at data_
  std::size_t map_len_ = 0;
};

// Asks the kernel to provide every page of [data, data + bytes) (a shared or private writable
// mapping) now, in one call, rather than one fault at a time on first write. Best effort:
// kernels without the request leave the pages to be faulted in as before.
void populate_pages(void* data, std::size_t bytes);

}  // namespace fenra
