#pragma once
// A thread that rasterises pictures ahead of need, so that making a big one (a backdrop, a
// panel) never takes a frame's time on the main thread. Only sources that say they can
// be rasterised anywhere (RasterizesAnywhere) are given to it; finished pictures wait
// until the main thread takes them, ready to draw on the CPU when asked (premultiplied,
// measured), else as plain pixels for the GPU path to upload.
//
// In a build without threads (platform/base/Threads.h) there is no worker: each TakeDone
// makes the oldest picture asked for first, one a frame, on the main thread.
//
// A source rasterises on the worker's thread while the main thread rasterises others: what
// the sources share behind the scenes (a library's pixel formats, say) must be safe to use
// from two threads before the worker is made.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/canvas/SoftwareCanvas.h"
#include "platform/render/DrawList.h"

namespace fl {

class RasterWorker {
 public:
  explicit RasterWorker(bool forCanvas);
  // Waits for the picture being made, drops the rest.
  ~RasterWorker();
  RasterWorker(const RasterWorker&) = delete;
  RasterWorker& operator=(const RasterWorker&) = delete;

  struct Done {
    std::shared_ptr<const TextureSource> source;
    int width = 0, height = 0;
    Pixels pixels;                          // for the GPU path
    std::shared_ptr<CanvasTexture> canvas;  // for the canvas
  };

  // Main thread.
  void Add(std::shared_ptr<const TextureSource> source, int width, int height);
  std::vector<Done> TakeDone();
  // Pictures asked for and not yet taken.
  size_t Outstanding() const;
  // Returns once every picture asked for is made, so the next TakeDone has them all.
  void WaitForAll();

 private:
  void Run();
  void Make(Done& job) const;

  const bool forCanvas_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;  // a picture is done
  std::deque<Done> todo_;
  std::vector<Done> done_;
  size_t outstanding_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above is made; none without threads
};

}  // namespace fl
