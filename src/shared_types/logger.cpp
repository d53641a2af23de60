#include "shared_types/logger.hpp"

#include <chrono>
#include <ctime>
#include <map>
#include <string_view>

#include "shared_types/pytext.hpp"
#include "shared_types/utf8.hpp"

namespace zelmar::logging {

std::string level_name(int level) {
  switch (level) {
    case NOTSET:
      return "NOTSET";
    case DEBUG:
      return "DEBUG";
    case INFO:
      return "INFO";
    case WARNING:
      return "WARNING";
    case ERROR:
      return "ERROR";
    case CRITICAL:
      return "CRITICAL";
    default:
      return "Level " + std::to_string(level);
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

namespace {

// One "%(key)[flags][width][.precision]type" field, as Python's % operator writes it for the
// str and int attributes of a record.
void format_field(std::string& out, const std::string* text, long long number,
                  std::string_view spec, char type) {
  bool left = false, zero = false, plus = false, space = false;
  std::size_t i = 0;
  for (; i < spec.size() && std::string_view("-0+ #").find(spec[i]) != std::string_view::npos;
       ++i) {
    left = left || spec[i] == '-';
    zero = zero || spec[i] == '0';
    plus = plus || spec[i] == '+';
    space = space || spec[i] == ' ';
  }
  std::size_t width = 0;
  for (; i < spec.size() && spec[i] >= '0' && spec[i] <= '9'; ++i)
    width = width * 10 + static_cast<std::size_t>(spec[i] - '0');
  bool has_precision = i < spec.size() && spec[i] == '.';
  std::size_t precision = 0;
  if (has_precision)
    for (++i; i < spec.size() && spec[i] >= '0' && spec[i] <= '9'; ++i)
      precision = precision * 10 + static_cast<std::size_t>(spec[i] - '0');

  std::string body;
  bool numeric = type == 'd' || type == 'i';
  if (numeric) {
    body = std::to_string(number < 0 ? -number : number);
    if (has_precision && body.size() < precision) body.insert(0, precision - body.size(), '0');
    std::string sign = number < 0 ? "-" : (plus ? "+" : (space ? " " : ""));
    if (zero && !left && !has_precision && body.size() + sign.size() < width)
      body.insert(0, width - body.size() - sign.size(), '0');
    body = sign + body;
  } else {
    body = text ? (type == 'r' ? py_str_repr(*text) : *text) : std::to_string(number);
    if (has_precision) {
      std::size_t k = 0, n = 0;
      while (k < body.size() && n < precision) {
        utf8_decode_one(body, k);
        ++n;
      }
      body.resize(k);
    }
  }
  std::size_t len = utf8_length(body);
  if (len < width) {
    if (left)
      body.append(width - len, ' ');
    else
      body.insert(0, width - len, ' ');
  }
  out += body;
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
    std::size_t type_at =
        close == std::string::npos ? close : fmt_.find_first_of("srdi", close + 1);
    if (type_at == std::string::npos ||
        fmt_.find_first_not_of("-0+ #.0123456789", close + 1) != type_at) {
      out += ch;
      continue;
    }
    std::string key = fmt_.substr(i + 2, close - i - 2);
    std::string_view spec = std::string_view(fmt_).substr(close + 1, type_at - close - 1);
    char type = fmt_[type_at];
    std::string time_text;
    const std::string* text = nullptr;
    long long number = 0;
    if (key == "name")
      text = &rec.name;
    else if (key == "levelname")
      text = &rec.levelname;
    else if (key == "message")
      text = &rec.message;
    else if (key == "levelno")
      number = rec.levelno;
    else if (key == "asctime")
      text = &(time_text = asctime_now());
    else {
      out += fmt_.substr(i, type_at + 1 - i);  // unknown attribute: written as it stands
      i = type_at;
      continue;
    }
    if (text && (type == 'd' || type == 'i'))
      out += fmt_.substr(i, type_at + 1 - i);  // Python fails on these
    else
      format_field(out, text, number, spec, type);
    i = type_at;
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

  // Nearest existing ancestor of a dotted name; the root for top-level names. The prefixes tried
  // are Python's: up to each dot from the right, skipping a dot that directly precedes the last
  // one tried (so "a..b" looks at "a." only).
  Logger* parent_of(const std::string& name) {
    std::size_t i = name.rfind('.');
    while (i != std::string::npos && i > 0) {
      auto it = loggers.find(name.substr(0, i));
      if (it != loggers.end()) return it->second.get();
      i = i >= 2 ? name.rfind('.', i - 2) : std::string::npos;
    }
    return root;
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
// Bumped (under the registry lock) by every change that can move some logger's effective level;
// a cached effective level tagged with an older epoch is recomputed. It starts at 1, so a tag of
// 0 (nothing cached yet) never matches. Making a logger changes no effective level: a new logger
// has no level of its own, so the walk through it reaches the same ancestors' levels as before.
std::atomic<std::uint32_t> g_level_epoch{1};

void bump_level_epoch() { g_level_epoch.fetch_add(1, std::memory_order_acq_rel); }

std::uint64_t tagged_level(std::uint32_t epoch, int level) {
  return (static_cast<std::uint64_t>(epoch) << 32) | static_cast<std::uint32_t>(level);
}
}  // namespace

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
  bump_level_epoch();
}

int Logger::effective_level() const {
  const std::uint32_t epoch = g_level_epoch.load(std::memory_order_acquire);
  const std::uint64_t cached = cached_effective_.load(std::memory_order_acquire);
  if (static_cast<std::uint32_t>(cached >> 32) == epoch)
    return static_cast<int>(static_cast<std::uint32_t>(cached));
  std::lock_guard<std::recursive_mutex> lock(Registry::instance().mu);
  // Read again under the lock: level changes bump the epoch while holding it.
  const std::uint32_t current = g_level_epoch.load(std::memory_order_acquire);
  int found = NOTSET;
  for (const Logger* lg = this; lg; lg = parent(*lg))
    if (lg->level_ != NOTSET) {
      found = lg->level_;
      break;
    }
  cached_effective_.store(tagged_level(current, found), std::memory_order_release);
  return found;
}

// As in Python, nothing at or below NOTSET is ever logged (the manager's "disable" level is 0).
bool Logger::is_enabled_for(int level) const {
  return level > NOTSET && level >= effective_level();
}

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
  bump_level_epoch();
}

}  // namespace zelmar::logging
