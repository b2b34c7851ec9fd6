#pragma once
// A session bus that misbehaves, for tests of what waits on the bus or what it delivers: a Unix
// socket at a path of its own in front of a real bus (a BusRig's) that copies each connection's
// bytes both ways, until the behaviour the test chose makes it hold the connection. A held
// connection stays open and its client is never answered, as by a bus that hangs on it; what the
// client still sends is read and dropped, so that it never waits on a full socket. A behaviour
// that changes messages has the relay read both directions as the protocol frames them (the
// authentication's lines, then whole messages) and pass every message it does not change as it
// came. One thread serves every connection; it ends with the relay, which closes every
// connection it has.
//
// Bytes only: file descriptors sent along a message are not carried, which no call of the tests
// that use it does.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_env.h"

namespace talvio::test {

class BusRelay {
 public:
  struct Behaviour {
    // Connections let through to the bus; every later one is held from its start (a bus that
    // let a first connection in and stalls the next).
    std::size_t let_in = std::numeric_limits<std::size_t>::max();
    // From the first chunk a client sends that contains this text on, nothing more of that
    // client's reaches the bus (a bus that answers every call but that one). Empty: none.
    std::string hold_from{};
    // Method calls of this member reach the client without their sender field, as over a bus
    // that loses it. The client's answer to such a call names no destination then; the relay
    // gives it the caller's name back, so that the caller is answered as a bus routes an
    // answer it expects. Empty: none.
    std::string strip_sender_of{};
    // Method calls of this member never reach the bus, and the rest of the client's messages
    // do (a bus that leaves that one call unanswered). Empty: none.
    std::string leave_unanswered{};
  };

  // `bus_address`: the real bus, "unix:path=..." as BusRig::address gives it.
  BusRelay(const std::string& bus_address, Behaviour behaviour);
  ~BusRelay();
  BusRelay(const BusRelay&) = delete;
  BusRelay& operator=(const BusRelay&) = delete;

  // The relay's own address, for DBUS_SESSION_BUS_ADDRESS.
  std::string address() const;
  // Connections accepted so far.
  std::size_t accepted() const;
  // Calls that went to their client without their sender so far.
  std::size_t stripped() const;
  // Connections held so far, once there are at least `least` of them or `limit` has passed.
  std::size_t held(std::size_t least, std::chrono::milliseconds limit) const;

 private:
  static constexpr std::size_t kChunk = 64 * 1024;

  // Bytes read from one side of a connection, not yet all written to the other.
  struct Buffer {
    std::string bytes;
    std::size_t begin = 0;
    bool empty() const { return begin == bytes.size(); }
  };

  // One direction of a connection read as the protocol frames it.
  struct Frames {
    std::string pending;  // the start of a line or a message, not yet whole
    bool binary = false;  // past the authentication: messages from here on
    bool opaque = false;  // bytes that are no message came: the rest goes on as it comes
  };

  struct Link {
    int client = -1;
    int bus = -1;         // none for a connection held from its start
    bool held = false;    // the client's bytes are read and dropped
    bool ending = false;  // a side has ended: what is buffered still goes, then both close
    Buffer up;            // from the client to the bus
    Buffer down;          // from the bus to the client
    std::string tail;     // the end of the client's last chunk: the text may span two
    Frames from_client;   // read only when a behaviour changes messages
    Frames from_bus;
    // The serials of the calls that went to the client without their sender, with the sender.
    std::vector<std::pair<std::uint32_t, std::string>> stripped;
  };

  enum class Side { Client, Bus };

  void serve();
  void accept_one();
  // Moves what the two sides have ready; false once the connection is over.
  bool step(Link& link, short client_ready, short bus_ready);
  // Reads the client's next chunk and keeps it for the bus, unless the link holds it.
  void read_client(Link& link);
  // Reads the bus's next chunk and keeps it for the client.
  void read_bus(Link& link);
  // Keeps what was read from one side for the other: as it came, or, when the relay changes
  // messages, each whole line and message once it is there, changed as the behaviour says.
  void keep(Link& link, Side from, const char* bytes, std::size_t size);
  // A whole message from one side, as the other side is to get it.
  std::string changed(Link& link, Side from, std::string message);
  void note_held();

  TempDir dir_;
  std::string path_;
  std::string bus_path_;
  Behaviour behaviour_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::vector<std::unique_ptr<Link>> links_;  // the relay's thread's alone
  std::array<char, kChunk> chunk_;            // what one read takes; the thread's alone too
  mutable std::mutex mutex_;
  mutable std::condition_variable held_changed_;
  std::size_t accepted_ = 0;
  std::size_t held_ = 0;
  std::size_t stripped_ = 0;
  std::thread thread_;
};

}  // namespace talvio::test
