#pragma once
// The audio refresh job: reads the device lists and both volumes again a little after a
// change, so the sound page catches up with what the audio server settled on.

#include "app/jobs.h"

namespace talvio {

// Reads the lists and both volumes and sends them as one audio result stamped `read_from`; a
// receiver that has gone away drops the result quietly.
void send_audio_state(ResultSender& sender, ReadStamp read_from);

// The job's body on its worker thread: waits 2 seconds, then send_audio_state.
void audio_poll_worker(ResultSender sender, ReadStamp read_from);

}  // namespace talvio
