// Loaded ahead of a program (LD_PRELOAD): its `ppoll` waits on through a signal. Where the C
// library's ppoll fails with EINTR because a signal's handler ran, this one calls it again for the
// time that was left, as a D-Bus library that takes an interrupted wait for a wake-up and waits
// again behaves. The wait then ends only when a descriptor is ready or the time is up.
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

namespace {

using Ppoll = int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);

// Looked up at each call: no state of its own, so nothing depends on when the library is set up.
Ppoll c_library_ppoll() {
  return reinterpret_cast<Ppoll>(::dlsym(RTLD_NEXT, "ppoll"));
}

constexpr long kNanosPerSecond = 1000000000L;

struct timespec now() {
  struct timespec at {};
  ::clock_gettime(CLOCK_MONOTONIC, &at);
  return at;
}

struct timespec plus(struct timespec a, const struct timespec& b) {
  a.tv_sec += b.tv_sec;
  a.tv_nsec += b.tv_nsec;
  if (a.tv_nsec >= kNanosPerSecond) {
    a.tv_nsec -= kNanosPerSecond;
    ++a.tv_sec;
  }
  return a;
}

// From `from` to `to`, none when `to` has passed.
struct timespec left(const struct timespec& from, const struct timespec& to) {
  struct timespec out {
    to.tv_sec - from.tv_sec, to.tv_nsec - from.tv_nsec
  };
  if (out.tv_nsec < 0) {
    out.tv_nsec += kNanosPerSecond;
    --out.tv_sec;
  }
  if (out.tv_sec < 0) return {};
  return out;
}

}  // namespace

extern "C" int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout,
                     const sigset_t* mask) {
  const Ppoll real = c_library_ppoll();
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const struct timespec end = timeout != nullptr ? plus(now(), *timeout) : timespec{};
  for (;;) {
    struct timespec rest {};
    if (timeout != nullptr) rest = left(now(), end);
    const int ready = real(fds, count, timeout != nullptr ? &rest : nullptr, mask);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}
