// The screen's size in pixels and its attributes, which the surface and everything that draws on
// it share.
#pragma once

namespace helix16::platform {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;
inline constexpr int kAttributes = 16;  // palette attributes 0..15

}  // namespace helix16::platform
