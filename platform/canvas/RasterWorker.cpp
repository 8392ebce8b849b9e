#include "platform/canvas/RasterWorker.h"

#include "platform/base/Threads.h"

namespace fl {

RasterWorker::RasterWorker(bool forCanvas) : forCanvas_(forCanvas) {
  if constexpr (kThreadsAvailable) thread_ = std::thread([this] { Run(); });
}

RasterWorker::~RasterWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, or Run could test its condition, miss the flag and sleep through the
    // notify.
    stopping_ = true;
    todo_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RasterWorker::Add(std::shared_ptr<const TextureSource> source, int width, int height) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    todo_.push_back({std::move(source), width, height, {}, nullptr});
    ++outstanding_;
  }
  wake_.notify_one();
}

std::vector<RasterWorker::Done> RasterWorker::TakeDone() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!thread_.joinable() && !todo_.empty()) {
    Done job = std::move(todo_.front());
    todo_.pop_front();
    Make(job);
    done_.push_back(std::move(job));
  }
  std::vector<Done> out = std::move(done_);
  done_.clear();
  outstanding_ -= out.size();
  return out;
}

size_t RasterWorker::Outstanding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outstanding_;
}

void RasterWorker::WaitForAll() {
  std::unique_lock<std::mutex> lock(mutex_);
  // With three added, one finished and one being made, 1 != 3 keeps this waiting.
  finished_.wait(lock, [&] { return done_.size() == outstanding_; });
}

void RasterWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !todo_.empty(); });
    if (stopping_) return;
    Done job = std::move(todo_.front());
    todo_.pop_front();
    // Unlocked so that Add and TakeDone need not wait out a slow picture.
    lock.unlock();
    Make(job);
    lock.lock();
    done_.push_back(std::move(job));
    finished_.notify_all();
  }
}

void RasterWorker::Make(Done& job) const {
  job.pixels = job.source->Rasterize(job.width, job.height);
  if (forCanvas_) {
    // Empty pixels give a null canvas.
    job.canvas = CanvasTexture::FromPixels(job.pixels);
    job.pixels = {};
  }
}

}  // namespace fl
