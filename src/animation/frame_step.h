// One frame of the animation: every particle erased, moved on and drawn again.
#pragma once

namespace helix16 {

void FrameStep();

}  // namespace helix16
