// The web page's turns (screens/web_screen.cpp). In the page the program has one thread, the
// browser's: the system runs on it and gives it back (Asyncify) where it waits, and now and then
// at the top of a pass of the main loop, for the page to take its keys and show its picture.
// Built in only for the page (HELIX16_WEB_PAGE).
#pragma once

#include <cstdint>

namespace helix16::platform {

// The top of a pass of the main loop: the page's clock and keys looked at, and the browser given
// its turn once a share of its frame has gone by.
void WebFrameTop();
// The pace's sleep of `nanoseconds`: the browser's turn meanwhile.
void WebSleep(int64_t nanoseconds);

}  // namespace helix16::platform
