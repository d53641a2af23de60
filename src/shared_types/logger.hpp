// Process-wide named loggers with Python logging's names, levels, handler inheritance and format
// strings. Quiet below WARNING unless the host raises a level.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zelmar::logging {

enum Level : int { NOTSET = 0, DEBUG = 10, INFO = 20, WARNING = 30, ERROR = 40, CRITICAL = 50 };

// "DEBUG", "INFO", ..., "Level 15" for others.
std::string level_name(int level);

struct LogRecord {
  std::string name;
  int levelno;
  std::string levelname;
  std::string message;
};

// Formats records with a Python %-style format: %(name)s, %(levelname)s, %(levelno)d,
// %(message)s, %(asctime)s, %%.
class Formatter {
 public:
  explicit Formatter(std::string fmt = "%(message)s") : fmt_(std::move(fmt)) {}
  std::string format(const LogRecord& rec) const;
  const std::string& fmt() const { return fmt_; }

 private:
  std::string fmt_;
};

class Handler {
 public:
  virtual ~Handler() = default;
  int level = NOTSET;
  std::shared_ptr<Formatter> formatter;
  void handle(const LogRecord& rec);

 protected:
  virtual void emit(const std::string& line) = 0;
};

// Writes formatted lines to a C stream (standard error by default).
class StreamHandler : public Handler {
 public:
  explicit StreamHandler(std::FILE* stream = stderr) : stream_(stream) {}

 protected:
  void emit(const std::string& line) override;

 private:
  std::FILE* stream_;
};

// Collects lines in memory (tests, hosts that capture diagnostics).
class MemoryHandler : public Handler {
 public:
  std::vector<std::string> lines;

 protected:
  void emit(const std::string& line) override { lines.push_back(line); }
};

class Logger {
 public:
  // The process-wide logger of this dotted name ("" is the root, level WARNING).
  static Logger& get(const std::string& name = "");

  const std::string& name() const { return name_; }
  int level() const;
  void set_level(int level);
  // The level of the first ancestor (self included) with a level set.
  int effective_level() const;
  bool is_enabled_for(int level) const;
  // A handler on this logger or on any ancestor reached through propagation.
  bool has_handlers() const;
  std::size_t handler_count() const;
  void add_handler(std::shared_ptr<Handler> h);
  void remove_handler(const std::shared_ptr<Handler>& h);
  bool propagate = true;

  void log(int level, const std::string& message);
  void debug(const std::string& m) { log(DEBUG, m); }
  void info(const std::string& m) { log(INFO, m); }
  void warning(const std::string& m) { log(WARNING, m); }
  void error(const std::string& m) { log(ERROR, m); }

  // Test support: forget every logger's level and handlers (the root back to WARNING).
  static void reset_all();

 private:
  explicit Logger(std::string name, Logger* parent) : name_(std::move(name)), parent_(parent) {}
  std::string name_;
  Logger* parent_;
  int level_ = NOTSET;
  std::vector<std::shared_ptr<Handler>> handlers_;
  // effective_level() as last computed, tagged with the registry's level epoch then (epoch in the
  // high half, level in the low half; see logger.cpp). Level checks run on every hot call of the
  // back ends, and the walk over the ancestors would take the registry lock each time.
  mutable std::atomic<std::uint64_t> cached_effective_{0};
  friend class Registry;
};

}  // namespace zelmar::logging
