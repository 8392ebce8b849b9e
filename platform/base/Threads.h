#pragma once
// Whether this build may start threads. The browser build is made without them by default
// (a page that uses threads needs its server to send special headers), and there every
// worker falls back to running its work on the main thread: the drawing crew draws all its
// bands on the caller, the picture worker makes one picture a frame, and a worker's job runs
// at the main thread queue's next drain.

namespace fl {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

}  // namespace fl
