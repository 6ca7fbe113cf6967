// A loop over lanes whose iterations touch only their own lane of each array: the compiler may
// run them side by side without testing the arrays for overlap. GCC reads that from ivdep;
// clang (the WebAssembly build) from assume_safety, as it takes no __restrict on a local
// pointer and would otherwise test every pair of arrays at run time, or give the loop up when
// there are too many of them.
#pragma once

#if defined(__clang__)
#define HELIX16_LANE_LOOP _Pragma("clang loop vectorize(assume_safety)")
#else
#define HELIX16_LANE_LOOP _Pragma("GCC ivdep")
#endif
