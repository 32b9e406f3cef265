#pragma once

namespace game_level {

// Performance-counter ticks as ticks of 1/3000 s, without overflowing the intermediate
// product. The result wraps modulo 2^32; callers compare tick counts by their signed 32-bit
// difference.
unsigned clockTicks(unsigned long long counter, unsigned long long frequency);

// The frame deadline after an update at tick `now`: 100 ticks on from the old one, or from
// `now` when there was none or it is more than 100 ticks behind. A late frame is not caught up.
unsigned nextDeadline(bool valid, unsigned deadline, unsigned now);

// The frame loop starts an update no earlier than 25 ticks before the deadline.
bool tooEarly(bool valid, unsigned deadline, unsigned now);

}  // namespace game_level
