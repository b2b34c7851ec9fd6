/*
 * Backs a surface's wl_shm buffers with one memfd, mapped shared into this process and handed to
 * the compositor as a wl_shm_pool. create sets up the file, the mapping and the pool. acquire
 * carves slots off the end of the used range, growing file, mapping and pool together when needed.
 * A free slot that is big enough is reused, with its wl_buffer made again when its shape or format
 * differs. The compositor's release event clears a slot's busy flag through the listener that
 * acquire registers.
 */
#include "surfaces/shm_pool.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <linux/falloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/zeroed_pages.h"

namespace fenra {

namespace {

// The listener data is the ShmSlot given in acquire; slots_ holds each slot through a unique_ptr,
// so the address stays put when the vector grows.
void on_buffer_release(void* data, wl_buffer*) {
  static_cast<ShmSlot*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener = {on_buffer_release};

// Reads errno, so it must run right after the failing call.
std::string os_error(const char* what) {
  return fmt::format("{}: {}", what, std::strerror(errno));
}

}  // namespace

Result<std::unique_ptr<SlotPool>, std::string> SlotPool::create(wl_shm* shm, std::size_t len) {
  // mmap rejects a zero length, so an empty request still gets a 4-byte file, mapping and pool.
  if (len == 0) len = 4;
  std::unique_ptr<SlotPool> p(new SlotPool());
  p->fd_ = memfd_create("fenra-shm", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  // On an error return p is destroyed, and its destructor undoes only what was already set up.
  if (p->fd_ < 0) return make_err(os_error("memfd_create"));
  if (ftruncate(p->fd_, static_cast<off_t>(len)) != 0) return make_err(os_error("ftruncate"));
  void* m = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, p->fd_, 0);
  if (m == MAP_FAILED) return make_err(os_error("mmap"));
  // Every byte is drawn before the first frame: the pages come in one call, not one fault each.
  populate_pages(m, len);
  p->base_ = static_cast<std::uint8_t*>(m);
  p->len_ = len;
  p->pool_ = wl_shm_create_pool(shm, p->fd_, static_cast<std::int32_t>(len));
  if (!p->pool_) return make_err(std::string("wl_shm.create_pool failed"));
  return p;
}

SlotPool::~SlotPool() {
  for (auto& s : slots_)
    if (s->buffer) wl_buffer_destroy(s->buffer);
  if (pool_) wl_shm_pool_destroy(pool_);
  if (base_) munmap(base_, len_);
  if (fd_ >= 0) close(fd_);
}

Result<Unit, std::string> SlotPool::grow(std::size_t new_len) {
  // The pool never shrinks; a length at or below the current one does nothing.
  if (new_len <= len_) return Unit{};
  // wl_shm_pool_resize takes a 32-bit size.
  if (new_len > static_cast<std::size_t>(INT32_MAX)) return make_err(std::string("pool too large"));
  // The file is lengthened before the remap so that the new pages are backed by it, and the
  // compositor is told the new size only after both.
  if (ftruncate(fd_, static_cast<off_t>(new_len)) != 0) return make_err(os_error("ftruncate"));
  // The mapping may move, so any pointer from pixels() taken earlier is stale afterwards.
  void* m = mremap(base_, len_, new_len, MREMAP_MAYMOVE);
  if (m == MAP_FAILED) return make_err(os_error("mremap"));
  base_ = static_cast<std::uint8_t*>(m);
  populate_pages(base_ + len_, new_len - len_);
  len_ = new_len;
  wl_shm_pool_resize(pool_, static_cast<std::int32_t>(new_len));
  return Unit{};
}

Result<ShmSlot*, std::string> SlotPool::acquire(std::int32_t width, std::int32_t height,
                                                std::uint32_t format) {
  if (width <= 0 || height <= 0) return make_err(std::string("invalid buffer size"));
  // 4 bytes per pixel, e.g. 800x600 gives stride 3200 and needs 1,920,000 bytes.
  std::int32_t stride = width * 4;
  std::size_t need = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);

  ShmSlot* slot = nullptr;
  // A free slot of exactly this shape and format is handed out with its wl_buffer as it is.
  // Otherwise the first free slot large enough is remembered, to be given a new wl_buffer.
  for (auto& s : slots_) {
    if (s->busy || s->size < need) continue;
    if (s->width == width && s->height == height && s->format == format) {
      s->busy = true;
      return s.get();
    }
    if (!slot) slot = s.get();
  }
  // A new slot starts at used_, the end of the carved range. With used_ 1,920,000, len_ 2,000,000
  // and need 1,920,000, the pool grows to 3,840,000. Slots never move or shrink, so their offsets
  // stay valid.
  if (!slot) {
    if (used_ + need > len_) {
      auto g = grow(used_ + need);
      if (!g) return make_err(g.error());
    }
    slots_.push_back(std::make_unique<ShmSlot>());
    slot = slots_.back().get();
    slot->offset = used_;
    slot->size = need;
    used_ += need;
  }
  // A reused slot's old buffer goes, and the new one gets the release listener again.
  if (slot->buffer) wl_buffer_destroy(slot->buffer);
  slot->buffer = wl_shm_pool_create_buffer(pool_, static_cast<std::int32_t>(slot->offset), width,
                                           height, stride, format);
  if (!slot->buffer) return make_err(std::string("wl_shm_pool.create_buffer failed"));
  wl_buffer_add_listener(slot->buffer, &kBufferListener, slot);
  slot->width = width;
  slot->height = height;
  slot->stride = stride;
  slot->format = format;
  slot->busy = true;
  return slot;
}

bool SlotPool::fill(ShmSlot& slot, std::uint32_t pixel) {
  // Cleared first, so that a failed write leaves the contents unknown.
  slot.uniform.reset();
  // One run of the pixel, written as often as the slot needs; a short write goes on from the
  // byte of the pixel where it stopped.
  constexpr std::size_t kRun = 16384;
  // kRun + 1 pixels: starting up to 3 bytes into the run still leaves kRun * 4 bytes to read.
  const std::vector<std::uint32_t> run(kRun + 1, pixel);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(run.data());
  std::size_t done = 0;
  while (done < slot.size) {
    // Slot offsets are multiples of 4, since every need is 4 * width * height. After a short write
    // of 1001 bytes, from is 1, so the next write resumes at the pixel's second byte.
    const std::size_t from = done % 4;
    const std::size_t n = std::min(kRun * 4, slot.size - done);
    const ssize_t w = pwrite(fd_, bytes + from, n, static_cast<off_t>(slot.offset + done));
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure; retrying it could loop forever.
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  slot.uniform = pixel;
  return true;
}

// Matching is by address alone. A slot that never got a buffer has stride 0 and yields none.
std::optional<std::span<std::uint8_t>> SlotPool::bytes_of(const void* slot) const {
  for (const auto& s : slots_)
    if (s.get() == slot && s->stride > 0)
      return std::span<std::uint8_t>(base_ + s->offset,
                                     static_cast<std::size_t>(s->stride) * s->height);
  return std::nullopt;
}

std::vector<const ShmSlot*> SlotPool::release_idle_memory(const void* keep) {
  std::vector<const ShmSlot*> emptied;
  for (const auto& s : slots_) {
    // Busy slots may still be read by the compositor, so they keep their memory.
    if (s->busy || s.get() == keep || s->size == 0) continue;
    // Freeing the file's pages drops them from every mapping, the compositor's included; the
    // range reads as zero and is filled again on the next write.
    if (fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(s->offset),
                  static_cast<off_t>(s->size)) == 0) {
      // Matches the zeroed hole, so fill can later tell what the slot holds.
      s->uniform = 0;
      emptied.push_back(s.get());
    }
  }
  return emptied;
}

}  // namespace fenra
