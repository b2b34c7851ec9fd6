#include "app/audio_job.h"

#include <time.h>

#include <cerrno>

#include "system/audio.h"

namespace talvio {

void send_audio_state(ResultSender& sender, ReadStamp read_from) {
  auto lists = list_audio_devices();
  const auto [volume, muted] = sink_volume();
  const auto [mic_volume, mic_muted] = source_volume();
  (void)sender.send(WorkerResult::Audio{std::move(lists.sinks), std::move(lists.sources), volume,
                                        mic_volume, muted, mic_muted, read_from});
}

void audio_poll_worker(ResultSender sender, ReadStamp read_from) {
  // A signal cuts nanosleep short; the rest of the wait is slept again.
  timespec remaining{2, 0};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
  send_audio_state(sender, read_from);
}

}  // namespace talvio
