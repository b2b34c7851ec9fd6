#include "fenra/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace fenra {

std::string FileError::text() const {
  if (not_regular) return "not a regular file";
  return std::strerror(code);
}

Result<int, FileError> open_regular_file(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one;
  // O_NOCTTY: a terminal in the way never becomes ours.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return make_err(FileError{false, errno});
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return make_err(FileError{false, e});
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return make_err(FileError{true, 0});
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

Result<std::string, FileError> read_regular_file(const std::filesystem::path& path,
                                                 std::size_t max_bytes) {
  auto fd = open_regular_file(path);
  if (!fd) return make_err(fd.error());
  // A file already too large is refused before a byte of it is read; one that grows while it
  // is read is caught below.
  struct stat st {};
  if (::fstat(*fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    ::close(*fd);
    return make_err(FileError{false, EFBIG});
  }
  // Read straight into the text, sized for the file as it stands plus one byte, so that a
  // file of the expected size is read without copying; one that grows is still caught.
  std::string bytes;
  std::size_t used = 0;
  const std::size_t expected = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  // One byte past the limit is enough to see that a file passes it.
  const std::size_t most = max_bytes < SIZE_MAX ? max_bytes + 1 : max_bytes;
  bytes.resize(std::min(expected + 1, most));
  for (;;) {
    if (used == bytes.size())
      bytes.resize(std::min(std::max<std::size_t>(bytes.size() * 2, 1), most));
    const ssize_t n = ::read(*fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(*fd);
      return make_err(FileError{false, e});
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > max_bytes) {
      ::close(*fd);
      return make_err(FileError{false, EFBIG});
    }
  }
  ::close(*fd);
  bytes.resize(used);
  return bytes;
}

}  // namespace fenra
