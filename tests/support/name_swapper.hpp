// Exchanges two names (a folder and a link, a file and a FIFO) atomically, over and over, on a
// thread of its own for the life of the object: the race a path check must survive.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace zelmar::testing {

class NameSwapper {
 public:
  NameSwapper(std::filesystem::path a, std::filesystem::path b)
      : thread_([this, a = std::move(a), b = std::move(b)] {
          while (!stop_.load()) {
            ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
            ++swaps_;
          }
        }) {}
  ~NameSwapper() {
    stop_ = true;
    thread_.join();
  }
  NameSwapper(const NameSwapper&) = delete;
  NameSwapper& operator=(const NameSwapper&) = delete;
  long swaps() const { return swaps_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

}  // namespace zelmar::testing
