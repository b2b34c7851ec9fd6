#include "system/output_jobs.h"

#include <utility>

#include "system/compositor_socket.h"

namespace talvio {
namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The listing that ends every job. A receiver that is gone (the program is ending) drops the
// result, which send() reports only by its return value.
void send_listing(ResultSender sender, ReadStamp read_from, std::optional<WriteTicket> settles) {
  (void)sender.send(WorkerResult::Outputs{query_outputs(), read_from, std::move(settles)});
}

}  // namespace

std::string output_change_request(const OutputChange& change) {
  return std::visit(
      Overloaded{
          [](const OutputChange::Mode& c) { return output_mode_request(c.connector, c.mode); },
          [](const OutputChange::Position& c) {
            return output_position_request(c.connector, c.x, c.y);
          },
          [](const OutputChange::Enabled& c) {
            return output_enabled_request(c.connector, c.enabled);
          },
          [](const OutputChange::Scale& c) { return output_scale_request(c.connector, c.scale); },
      },
      change.value);
}

void output_config_worker(ResultSender sender, OutputChange change, ReadStamp read_from,
                          std::optional<WriteTicket> settles) {
  {
    // The reply says nothing the listing does not; a refused or failed request still lists.
    const OutputChange owned = std::move(change);
    (void)compositor_request(output_change_request(owned));
  }
  send_listing(std::move(sender), read_from, std::move(settles));
}

void display_mode_worker(ResultSender sender, bool extend, ReadStamp read_from,
                         std::optional<WriteTicket> settles) {
  (void)compositor_request(display_mode_request(extend));
  send_listing(std::move(sender), read_from, std::move(settles));
}

void outputs_refresh_worker(ResultSender sender, ReadStamp read_from) {
  send_listing(std::move(sender), read_from, std::nullopt);
}

}  // namespace talvio
