// The named loggers against Python's logging module: random scenarios of levels, handlers,
// propagation and messages over a small tree of dotted names run in both, and the effective
// levels, has-handlers answers and every line each handler receives must agree.
#include "shared_types/logger.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <map>
#include <random>
#include <sstream>

#include "python_oracle.hpp"

namespace zelmar {
namespace {

using namespace zelmar::logging;
using testing::run_python;
using testing::split_lines;

// The empty name and "root" both give the root logger. "b.c" and "a..d" have direct parents that
// the list lacks, so the search for a parent must pass over gaps. No name may hold a single quote,
// since the parsers read the name between a line's first two quotes.
const char* const kNames[] = {"",
                              "root",
                              "a",
                              "a.b",
                              "a.b.c",
                              "a.x",
                              "zelmar",
                              "zelmar.sparse_emitter",
                              "zelmar.grb_emitter",
                              "b.c",
                              "a..d"};
const char* const kFormats[] = {"[%(levelname)s] %(name)s: %(message)s",
                                "%(message)s",
                                "%(levelno)d|%(name)s|%(message)s",
                                "%(name)-12s|%(levelname)8s|%(message).4s|",
                                "%(levelno)05d %(levelno)-4d %(levelno)+d %(message)r",
                                "100%% %(levelname)s"};
// Level 0 is Python's NOTSET, with which a logger below the root takes its level from its
// ancestors. 5, 15 and 60 have no name and print in the form "Level 15".
const int kLevels[] = {0, 5, 10, 15, 20, 30, 40, 50, 60};

// One scenario: a line per operation, the same text read by both sides.
std::vector<std::string> scenario(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::vector<std::string> ops;
  // The count is also the next free id, so an id names one handler for the whole scenario.
  int handlers = 0;
  for (int i = 0; i < 60; ++i) {
    std::string name = kNames[pick(std::size(kNames))];
    std::string quoted = "'" + name + "'";
    switch (pick(8)) {
      case 0:
        ops.push_back("level " + quoted + " " + std::to_string(kLevels[pick(std::size(kLevels))]));
        break;
      case 1:
        ops.push_back("handler " + quoted + " " + std::to_string(handlers++) + " " +
                      std::to_string(kLevels[pick(std::size(kLevels))]) + " " +
                      std::to_string(pick(std::size(kFormats))));
        break;
      case 2:
        // The id may belong to a handler on another logger or to one already removed, so removals
        // that find nothing are covered too. Without the check, pick(0) would take a remainder by
        // zero.
        if (handlers)
          ops.push_back("remove " + quoted + " " +
                        std::to_string(pick(static_cast<std::size_t>(handlers))));
        break;
      case 3:
        ops.push_back("propagate " + quoted + " " + std::to_string(pick(4) != 0));
        break;
      case 4:
        ops.push_back("effective " + quoted);
        break;
      case 5:
        ops.push_back("has " + quoted);
        break;
      default:
        // The step number keeps the messages of a scenario apart. The quote in the longer ending
        // does no harm, because the parsers stop at the second quote, which closes the name.
        ops.push_back("log " + quoted + " " + std::to_string(kLevels[pick(std::size(kLevels))]) +
                      " msg" + std::to_string(i) + (pick(3) == 0 ? "_\xc3\xa9'x" : ""));
    }
  }
  return ops;
}

// Runs a scenario on our loggers; standard error (Python's last resort for records nobody
// handles) is captured into the result.
std::vector<std::string> run_ours(const std::vector<std::string>& ops) {
  Logger::reset_all();
  // Ordered by id, like sorted(handlers) in the script. The map also keeps removed handlers alive,
  // so the lines they received before their removal are still reported.
  std::map<int, std::shared_ptr<MemoryHandler>> handlers;
  std::vector<std::string> out;
  // Text still buffered must reach the real standard error before descriptor 2 is pointed at the
  // temporary file, or it would count as output of the scenario.
  std::fflush(stderr);
  int saved = dup(2);
  std::FILE* capture = std::tmpfile();
  dup2(fileno(capture), 2);
  for (const auto& line : ops) {
    // For "level 'a.b' 10" the quotes stand at 6 and 10, which gives the verb "level", the name
    // "a.b" and, from position 12, the rest "10".
    std::size_t q1 = line.find('\''), q2 = line.find('\'', q1 + 1);
    std::string verb = line.substr(0, q1 - 1), name = line.substr(q1 + 1, q2 - q1 - 1);
    // A query such as "has 'a'" ends at its second quote, so q2 + 2 lies past the end, where
    // substr would throw.
    std::string rest = q2 + 2 <= line.size() ? line.substr(q2 + 2) : "";
    Logger& lg = Logger::get(name);
    if (verb == "level") {
      lg.set_level(std::stoi(rest));
    } else if (verb == "handler") {
      int id = 0, level = 0, fmt = 0;
      std::sscanf(rest.c_str(), "%d %d %d", &id, &level, &fmt);
      auto h = std::make_shared<MemoryHandler>();
      h->level = level;
      h->formatter = std::make_shared<Formatter>(kFormats[fmt]);
      handlers[id] = h;
      lg.add_handler(h);
    } else if (verb == "remove") {
      // The scenario names only ids it has already handed out; an unknown one would put a null
      // pointer into the map, and the loop over the handlers' lines would then follow it.
      lg.remove_handler(handlers[std::stoi(rest)]);
    } else if (verb == "propagate") {
      lg.propagate = rest == "1";
    } else if (verb == "effective") {
      out.push_back("effective " + name + " " + std::to_string(lg.effective_level()));
    } else if (verb == "has") {
      out.push_back(std::string("has ") + name + " " + (lg.has_handlers() ? "1" : "0"));
    } else {
      std::size_t sp = rest.find(' ');
      lg.log(std::stoi(rest.substr(0, sp)), rest.substr(sp + 1));
    }
  }
  // Flushed while descriptor 2 still leads to the capture; after the next line the text would go
  // to the real standard error.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // The capture shares its file position with the descriptor just written through, so without this
  // the reading would start at the end.
  std::rewind(capture);
  std::string err;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, capture)) > 0;) err.append(buf, n);
  std::fclose(capture);
  // The query answers come first, in the order they were asked, then the handlers' lines by id,
  // then standard error. The script writes the same order, so the two lists compare element by
  // element.
  for (const auto& [id, h] : handlers)
    for (const auto& l : h->lines) out.push_back("handler " + std::to_string(id) + " " + l);
  for (const auto& l : split_lines(err)) out.push_back("stderr " + l);
  Logger::reset_all();
  return out;
}

TEST(Logger, ScenariosMatchPythonLogging) {
  std::vector<std::vector<std::string>> scenarios;
  std::string input;
  // One Python process runs all the scenarios, parted by "end" lines. The seed equals the scenario
  // number in the failure message, so scenario(7) rebuilds a failing scenario 7.
  for (std::uint64_t seed = 1; seed <= 150; ++seed) {
    scenarios.push_back(scenario(seed));
    for (const auto& op : scenarios.back()) input += op + '\n';
    input += "end\n";
  }
  std::string script = R"PY(
import io, logging, sys
lines = open(sys.argv[1], encoding='utf-8').read().split('\n')
out = []
def fresh():
    # A clean logging state per scenario: forget every logger but the root.
    logging.Logger.manager.loggerDict.clear()
    root = logging.getLogger()
    root.handlers.clear(); root.setLevel(logging.WARNING); root.propagate = True
fresh()
handlers, streams, err = {}, {}, io.StringIO()
sys.stderr = err
for line in lines:
    if not line:
        continue
    if line == 'end':
        for hid in sorted(handlers):
            out.extend('handler %d %s' % (hid, l) for l in streams[hid].getvalue().splitlines())
        out.extend('stderr ' + l for l in err.getvalue().splitlines())
        out.append('end')
        fresh(); handlers, streams = {}, {}; err.seek(0); err.truncate()
        continue
    q1 = line.index("'"); q2 = line.index("'", q1 + 1)
    verb, name, rest = line[:q1 - 1], line[q1 + 1:q2], line[q2 + 2:]
    lg = logging.getLogger(name)
    if verb == 'level':
        lg.setLevel(int(rest))
    elif verb == 'handler':
        hid, level, fmt = map(int, rest.split())
        stream = io.StringIO()
        h = logging.StreamHandler(stream)
        h.setLevel(level)
        h.setFormatter(logging.Formatter(FORMATS[fmt]))
        handlers[hid], streams[hid] = h, stream
        lg.addHandler(h)
    elif verb == 'remove':
        lg.removeHandler(handlers[int(rest)])
    elif verb == 'propagate':
        lg.propagate = rest == '1'
    elif verb == 'effective':
        out.append('effective %s %d' % (name, lg.getEffectiveLevel()))
    elif verb == 'has':
        out.append('has %s %d' % (name, lg.hasHandlers()))
    else:
        level, msg = rest.split(' ', 1)
        lg.log(int(level), msg)
open(sys.argv[2], 'w', encoding='utf-8').write('\n'.join(out) + '\n')
)PY";
  std::string formats = "FORMATS = [";
  for (const char* f : kFormats) formats += "'" + std::string(f) + "', ";
  formats += "]\n";
  std::vector<std::string> expected = split_lines(run_python(formats + script, input));

  // The scenarios must reach handlers, the last resort and the queries.
  std::map<std::string, int> kinds;
  for (const auto& l : expected) ++kinds[l.substr(0, l.find(' '))];
  EXPECT_GT(kinds["handler"], 500);
  EXPECT_GT(kinds["stderr"], 50);
  EXPECT_GT(kinds["effective"] + kinds["has"], 500);

  // One position runs through the whole Python answer: the inner loop takes the lines up to "end",
  // and the increment steps over that marker to the next scenario's first line.
  std::size_t at = 0;
  for (std::size_t s = 0; s < scenarios.size(); ++s) {
    std::vector<std::string> ours = run_ours(scenarios[s]);
    std::vector<std::string> theirs;
    while (at < expected.size() && expected[at] != "end") theirs.push_back(expected[at++]);
    ++at;
    ASSERT_EQ(ours, theirs) << "scenario " << s + 1;
  }
}

TEST(Logger, NamesLevelsAndFormat) {
  Logger::reset_all();
  EXPECT_EQ(Logger::get().name(), "root");
  EXPECT_EQ(&Logger::get("root"), &Logger::get(""));
  Logger& emitter = Logger::get("zelmar.sparse_emitter");
  EXPECT_EQ(emitter.name(), "zelmar.sparse_emitter");
  EXPECT_EQ(emitter.effective_level(), WARNING);  // from the root
  EXPECT_FALSE(emitter.has_handlers());
  EXPECT_FALSE(emitter.is_enabled_for(DEBUG));
  Logger::get("zelmar").set_level(DEBUG);  // a parent created after its child still counts
  EXPECT_EQ(emitter.effective_level(), DEBUG);
  auto h = std::make_shared<MemoryHandler>();
  h->formatter = std::make_shared<Formatter>("[%(levelname)s] %(name)s: %(message)s");
  Logger::get("zelmar").add_handler(h);
  EXPECT_TRUE(emitter.has_handlers());
  emitter.debug("[SciPyCSCCodeGenerator] Entering _build_constraints");
  emitter.log(15, "custom");
  ASSERT_EQ(h->lines.size(), 2u);
  EXPECT_EQ(h->lines[0],
            "[DEBUG] zelmar.sparse_emitter: [SciPyCSCCodeGenerator] Entering _build_constraints");
  EXPECT_EQ(h->lines[1], "[Level 15] zelmar.sparse_emitter: custom");
  // The emitter has no handler of its own, so cutting it off from "zelmar" leaves it with none.
  emitter.propagate = false;
  EXPECT_FALSE(emitter.has_handlers());
  EXPECT_EQ(level_name(CRITICAL), "CRITICAL");
  Logger::reset_all();
}

// The stamp is the local wall-clock time of the formatting, to the millisecond, in Python's
// "2024-06-11 12:34:56,789" form.
TEST(Logger, AsctimeIsTheLocalTimeOfTheRecord) {
  using namespace std::chrono;
  LogRecord rec{"n", INFO, "INFO", "m"};
  // Cut to whole milliseconds like the stamp; otherwise a start at 56.7894 s would seem later than
  // a stamp of 56,789.
  auto before = time_point_cast<milliseconds>(system_clock::now());
  std::string line = Formatter("%(asctime)s %(message)s").format(rec);
  auto after = system_clock::now();
  // 19 characters of date and time, a comma, 3 digits, a space and the message "m" make 25.
  ASSERT_EQ(line.size(), 25u) << line;
  EXPECT_EQ(line.substr(23), " m");
  std::tm tm{};
  std::istringstream in(line.substr(0, 19));
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  ASSERT_FALSE(in.fail()) << line;
  ASSERT_EQ(line[19], ',') << line;
  ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(line[20])) &&
              std::isdigit(static_cast<unsigned char>(line[21])) &&
              std::isdigit(static_cast<unsigned char>(line[22])))
      << line;
  // A negative value lets mktime find out whether daylight saving applies; the 0 from the
  // initialisation would claim that it does not and could shift the stamp by an hour.
  tm.tm_isdst = -1;
  auto stamp =
      system_clock::from_time_t(std::mktime(&tm)) + milliseconds(std::stoi(line.substr(20, 3)));
  EXPECT_LE(before, stamp) << line;
  EXPECT_LE(stamp, after) << line;
}

}  // namespace
}  // namespace zelmar
