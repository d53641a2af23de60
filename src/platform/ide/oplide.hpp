// The local IDE behind `zelmar ide`.
#pragma once

namespace zelmar::platform {

class OPLIDE {
 public:
  // `debug` raises the loggers to debug level.
  explicit OPLIDE(bool debug = false);
  // Serves the IDE until the page's Quit or Ctrl-C; blocks.
  void mainloop();

 private:
  bool debug_;
};

}  // namespace zelmar::platform
