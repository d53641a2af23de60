#include "shared_types/logger.hpp"

#include <chrono>
#include <ctime>
#include <map>

namespace zelmar::logging {

std::string level_name(int level) {
  switch (level) {
    case NOTSET: return "NOTSET";
    case DEBUG: return "DEBUG";
    case INFO: return "INFO";
    case WARNING: return "WARNING";
    case ERROR: return "ERROR";
    case CRITICAL: return "CRITICAL";
    default: return "Level " + std::to_string(level);
  }
}

namespace {

std::string asctime_now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  char out[48];
  std::snprintf(out, sizeof out, "%s,%03d", buf, static_cast<int>(ms));
  return out;
}

}  // namespace

std::string Formatter::format(const LogRecord& rec) const {
  std::string out;
  out.reserve(fmt_.size() + rec.message.size() + 16);
  for (std::size_t i = 0; i < fmt_.size(); ++i) {
    char ch = fmt_[i];
    if (ch != '%' || i + 1 >= fmt_.size()) {
      out += ch;
      continue;
    }
    if (fmt_[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (fmt_[i + 1] != '(') {
      out += ch;
      continue;
    }
    std::size_t close = fmt_.find(')', i + 2);
    if (close == std::string::npos || close + 1 >= fmt_.size()) {
      out += ch;
      continue;
    }
    std::string key = fmt_.substr(i + 2, close - i - 2);
    char conv = fmt_[close + 1];
    if (key == "name") out += rec.name;
    else if (key == "levelname") out += rec.levelname;
    else if (key == "levelno") out += std::to_string(rec.levelno);
    else if (key == "message") out += rec.message;
    else if (key == "asctime") out += asctime_now();
    else out += fmt_.substr(i, close + 2 - i);
    (void)conv;
    i = close + 1;
  }
  return out;
}

void Handler::handle(const LogRecord& rec) {
  if (rec.levelno < level) return;
  static const Formatter plain;
  emit((formatter ? *formatter : plain).format(rec));
}

void StreamHandler::emit(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

class Registry {
 public:
  static Registry& instance() {
    static Registry r;
    return r;
  }
  std::recursive_mutex mu;
  std::map<std::string, std::unique_ptr<Logger>> loggers;
  Logger* root = nullptr;

  Registry() {
    loggers[""] = std::unique_ptr<Logger>(new Logger("root", nullptr));
    root = loggers[""].get();
    root->level_ = WARNING;
  }

  // Nearest existing ancestor of a dotted name; the root for top-level names.
  Logger* parent_of(const std::string& name) {
    std::string n = name;
    while (true) {
      auto dot = n.rfind('.');
      if (dot == std::string::npos) return root;
      n = n.substr(0, dot);
      auto it = loggers.find(n);
      if (it != loggers.end()) return it->second.get();
    }
  }

  Logger& get(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(mu);
    if (name.empty() || name == "root") return *root;
    auto it = loggers.find(name);
    if (it != loggers.end()) return *it->second;
    auto* lg = new Logger(name, nullptr);
    loggers[name] = std::unique_ptr<Logger>(lg);
    return *lg;
  }
};

Logger& Logger::get(const std::string& name) { return Registry::instance().get(name); }

namespace {
// Parents are found afresh on each walk, so a logger created after its children still counts.
Logger* parent(const Logger& lg) {
  if (lg.name() == "root") return nullptr;
  return Registry::instance().parent_of(lg.name());
}
}  // namespace

int Logger::level() const { return level_; }
void Logger::set_level(int level) {
  std::lock_guard<std::recursive_mutex> lock(Registry::instance().mu);
  level_ = level;
}

int Logger::effective_level() const {
  std::lock_guard<std::recursive_mutex> lock(Registry::instance().mu);
  for (const Logger* lg = this; lg; lg = parent(*lg))
    if (lg->level_ != NOTSET) return lg->level_;
  return NOTSET;
}

bool Logger::is_enabled_for(int level) const { return level >= effective_level(); }

bool Logger::has_handlers() const {
  std::lock_guard<std::recursive_mutex> lock(Registry::instance().mu);
  for (const Logger* lg = this; lg; lg = parent(*lg)) {
    if (!lg->handlers_.empty()) return true;
    if (!lg->propagate) break;
  }
  return false;
}

std::size_t Logger::handler_count() const {
  std::lock_guard<std::recursive_mutex> lock(Registry::instance().mu);
  return handlers_.size();
}

void Logger::add_handler(std::shared_ptr<Handler> h) {
  std::lock_guard<std::recursive_mutex> lock(Registry::instance().mu);
  for (const auto& x : handlers_)
    if (x == h) return;
  handlers_.push_back(std::move(h));
}

void Logger::remove_handler(const std::shared_ptr<Handler>& h) {
  std::lock_guard<std::recursive_mutex> lock(Registry::instance().mu);
  std::erase(handlers_, h);
}

void Logger::clear_handlers() {
  std::lock_guard<std::recursive_mutex> lock(Registry::instance().mu);
  handlers_.clear();
}

void Logger::log(int level, const std::string& message) {
  if (!is_enabled_for(level)) return;
  std::lock_guard<std::recursive_mutex> lock(Registry::instance().mu);
  LogRecord rec{name_, level, level_name(level), message};
  bool found = false;
  for (Logger* lg = this; lg; lg = parent(*lg)) {
    for (const auto& h : lg->handlers_) {
      found = true;
      h->handle(rec);
    }
    if (!lg->propagate) break;
  }
  if (!found && level >= WARNING) {
    // Python's last-resort handler: the bare message on standard error.
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void Logger::reset_all() {
  auto& reg = Registry::instance();
  std::lock_guard<std::recursive_mutex> lock(reg.mu);
  for (auto& kv : reg.loggers) {
    kv.second->handlers_.clear();
    kv.second->level_ = NOTSET;
    kv.second->propagate = true;
  }
  reg.root->level_ = WARNING;
}

}  // namespace zelmar::logging
