#include "app/audio_job.h"

#include <chrono>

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
  // The wait ends early when the window closes: nobody is left to show the lists, and the close
  // would otherwise wait for it.
  if (!sender.pause_until(std::chrono::steady_clock::now() + std::chrono::seconds(2))) return;
  send_audio_state(sender, read_from);
}

}  // namespace talvio
