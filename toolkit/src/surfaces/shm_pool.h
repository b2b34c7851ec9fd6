#pragma once
// A shared-memory pool of wl_shm buffers. The pool is carved into slots; each slot keeps one
// wl_buffer and stays busy from the moment it is handed out until the compositor releases it,
// so a surface can draw into a second slot while the first is still on screen.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fenra/result.h"

struct wl_shm;
struct wl_shm_pool;
struct wl_buffer;

namespace fenra {

struct ShmSlot {
  wl_buffer* buffer = nullptr;
  std::size_t offset = 0;
  std::size_t size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::uint32_t format = 0;  // wl_shm format code
  bool busy = false;
  // The four bytes every pixel of the slot holds, while that is known: zeros until the slot is
  // first drawn into, and again once its memory has been given back.
  std::optional<std::uint32_t> uniform = 0;
};

class SlotPool {
 public:
  // A pool of `len` bytes (memfd, mapped shared); the error text names the failing call.
  static Result<std::unique_ptr<SlotPool>, std::string> create(wl_shm* shm, std::size_t len);
  ~SlotPool();
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  std::size_t len() const { return len_; }

  // A free slot holding a width x height buffer of 32-bit pixels in `format` (a wl_shm format
  // code; ARGB8888 unless told otherwise) with stride width * 4, marked busy until the
  // compositor releases it or release() is called. The pool grows when no free slot fits.
  Result<ShmSlot*, std::string> acquire(std::int32_t width, std::int32_t height,
                                        std::uint32_t format = 0);
  // Gives a slot back that was not attached after all.
  void release(ShmSlot* slot) { slot->busy = false; }
  // Makes every pixel of the slot hold these four bytes (in memory order). They are written
  // into the pool's file, not through the mapping: the kernel copies them, and on a virtual
  // machine, where the first touch of each mapped page costs about as much as drawing it, the
  // pages that the frame then leaves alone are never touched. False when the write fails (the
  // slot's contents are then unknown).
  bool fill(ShmSlot& slot, std::uint32_t pixel);

  // The slot's pixels; valid until the next acquire (which may move the mapping).
  std::uint8_t* pixels(const ShmSlot& slot) const { return base_ + slot.offset; }

  std::size_t slot_count() const { return slots_.size(); }

  // The pixels of the slot with this address, when it is one of this pool's.
  std::optional<std::span<std::uint8_t>> bytes_of(const void* slot) const;
  // Hands the memory of every slot that the compositor does not hold back to the system,
  // except `keep`'s; the slots stay usable (they read as zero afterwards). The slots emptied.
  std::vector<const ShmSlot*> release_idle_memory(const void* keep);

 private:
  SlotPool() = default;
  Result<Unit, std::string> grow(std::size_t new_len);

  int fd_ = -1;
  std::uint8_t* base_ = nullptr;
  std::size_t len_ = 0;
  std::size_t used_ = 0;
  wl_shm_pool* pool_ = nullptr;
  std::vector<std::unique_ptr<ShmSlot>> slots_;
};

}  // namespace fenra
