// The zelmar program run as a child process: help, usage errors, dispatch, the solve command's
// file checks and error paths that need no compiled model.
#include "zelmar_cli/cli.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shared_types/json.hpp"
#include "support/files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"
#include "zelmar_cli/arg_parser.hpp"

namespace zelmar {
namespace {

// Checks the zelmar program from outside: tests start it as a child process in a scratch folder
// and compare exit code, standard output and standard error, mostly with exact text. The exception
// is the ParseCommandLine test, which calls the parser inside the test process. Most tests loop
// over a table of argument lists with expected results, and describe labels the failing row. Tests
// that need extra environment variables or a signal build their own RunOptions instead of going
// through the fixture's run.
struct TextCase {
  std::vector<std::string> argv;
  // What this is compared with depends on the table: standard output for help cases, standard
  // error for usage errors, and a JSON document of the parsed fields for parse cases.
  std::string text;
};

#include "argparse_expectations.inc"

// Quotes each argument so that an empty one stays visible in a failure trace: {"solve", ""} gives
// zelmar 'solve' ''. The quotes are for reading only; nothing inside an argument is escaped.
std::string describe(const std::vector<std::string>& argv) {
  std::string s = "zelmar";
  for (const auto& a : argv) s += " '" + a + "'";
  return s;
}

testing::ProgramRun zelmar(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {ZELMAR_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  testing::RunOptions options;
  options.cwd = cwd;
  return testing::run_program(argv, options);
}

using ::zelmar::testing::read_file;

class ZelmarProgram : public ::testing::Test {
 protected:
  // Sets nothing but the working directory, so relative names in a command line resolve against
  // the files made with write.
  testing::ProgramRun run(const std::vector<std::string>& args) {
    return zelmar(args, dir_.path());
  }
  void write(const std::string& name, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before a child process starts.
    std::ofstream(dir_.file(name)) << text;
  }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // GoogleTest builds a new fixture object for each test, so tests do not share this folder, but
  // the rows of one table do.
  testing::ScratchDir dir_;
};

TEST_F(ZelmarProgram, PrintsHelpOnStandardOutputAndExitsWithZero) {
  for (const auto& c : kHelpCases) {
    SCOPED_TRACE(describe(c.argv));
    auto r = run(c.argv);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, c.text);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ZelmarProgram, ReportsUsageErrorsWithExitCodeTwo) {
  for (const auto& c : kUsageErrorCases) {
    SCOPED_TRACE(describe(c.argv));
    auto r = run(c.argv);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.text);
  }
  // A usage error runs nothing: no file is read or written.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST(ParseCommandLine, FillsEveryFieldAsArgparseDoes) {
  for (const auto& c : kParseCases) {
    SCOPED_TRACE(describe(c.argv));
    // Both sides are compared as Value, so the spacing of the expected JSON text does not matter.
    // The dump of the parsed result is used only in the failure message.
    Value expected = from_json(nlohmann::json::parse(c.text));
    Value got = cli::parse_command_line(c.argv);
    EXPECT_EQ(got, expected) << py_json_dumps(got);
  }
}

// Unlike TextCase, holds the exit code and both streams per row, because these differ between rows
// of the same table.
struct RunCase {
  std::vector<std::string> argv;
  int exit_code;
  std::string out;
  std::string err;
};

TEST_F(ZelmarProgram, DispatchesTheGenerativeCommands) {
  // No key and no reachable Ollama: each command ends on its own error line and exit code without
  // any network traffic (the commands against a fake provider are tested on their own).
  const std::string no_key = "OPENAI_API_KEY is not set: the openai provider needs an API key";
  // The exit code tells the failing stage: 2 for genai without a sub-command, 3 for a failed model
  // listing, 4 for failed generate, insight and ask calls. list-methods succeeds because it needs
  // no provider. The first list-models row names no provider and expects openai in the message.
  const RunCase cases[] = {
      {{"genai"}, 2, "", "Unknown command\n"},
      {{"genai", "list-models"}, 3, "", "Error listing models for openai: " + no_key + "\n"},
      {{"genai", "list-models", "ollama", "--prefix", "ll"},
       3,
       "",
       "Error listing models for ollama: cannot reach GET http://127.0.0.1:1/api/tags: no "
       "connection\n"},
      {{"genai", "list-methods"},
       0,
       "Tarvik: zelmar_generative\nStandard: zelmar_standard\nChain of Thought: "
       "zelmar_chain_of_thought\nTree of Thoughts: zelmar_tree_of_thoughts\nMirsa: "
       "zelmar_mirsa\nChain of Experts: zelmar_chain_of_experts\nReflexion: zelmar_reflexion\n",
       ""},
      {{"genai", "generate", "p", "--model-file", "m.mod", "--data-file", "d.dat"},
       4,
       "",
       "Error during generative_solve: " + no_key + "\n"},
      {{"genai", "insight", "p"}, 4, "", "Error during generation: " + no_key + "\n"},
      {{"genai", "ask", "p", "--model-file", "m.mod", "--data-file", "d.dat"},
       4,
       "",
       "Error during generative_feedback: " + no_key + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.argv));
    std::vector<std::string> argv = {ZELMAR_PROGRAM};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.env = {{"OPENAI_API_KEY", ""}, {"GEMINI_API_KEY", ""}, {"OLLAMA_HOST", "127.0.0.1:1"}};
    auto r = testing::run_program(argv, options);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(ZelmarProgram, ChecksTheModelFileFirstThenTheDataFile) {
  write("m.mod", "dvar float x;\n");
  std::filesystem::create_directories(file("models"));
  // Messages show the path tidied: "." parts, doubled slashes and a trailing slash go, but ".."
  // stays, so .//models/./../x//m.mod/ becomes models/../x/m.mod. An empty model argument becomes
  // ".", a folder. A missing file ends with 2, a failed read with 1. When both files are missing,
  // only the model is reported.
  const RunCase cases[] = {
      {{"solve", "missing.mod"}, 2, "", "Error: model file not found: missing.mod\n"},
      {{"solve", "./missing.mod"}, 2, "", "Error: model file not found: missing.mod\n"},
      {{"solve", ".//models/./../x//m.mod/"},
       2,
       "",
       "Error: model file not found: models/../x/m.mod\n"},
      {{"solve", "missing.mod", "missing.dat"},
       2,
       "",
       "Error: model file not found: missing.mod\n"},
      {{"solve", "m.mod", "./none//d.dat"}, 2, "", "Error: data file not found: none/d.dat\n"},
      {{"solve", "m.mod", "missing.dat", "--out", "py"},
       2,
       "",
       "Error: data file not found: missing.dat\n"},
      {{"solve", file("m.mod") + "/x.dat"},
       2,
       "",
       "Error: model file not found: " + file("m.mod") + "/x.dat\n"},
      // A folder passes the existence check; reading it fails inside the guarded section.
      {{"solve", "models", "--out", "py"},
       1,
       "",
       "Error during solve/export: [Errno 21] Is a directory: 'models'\n"},
      {{"solve", "models"},
       1,
       "",
       "Error during solve/export: [Errno 21] Is a directory: 'models'\n"},
      {{"solve", "", "--out", "py"},
       1,
       "",
       "Error during solve/export: [Errno 21] Is a directory: '.'\n"},
      // An empty data argument means no data file: nothing is checked or read for it.
      {{"solve", "models", "", "--out", "py"},
       1,
       "",
       "Error during solve/export: [Errno 21] Is a directory: 'models'\n"},
      {{"solve", "m.mod", "models", "--out", "py", "--solver", "gurobi"},
       1,
       "",
       "Error during solve/export: [Errno 21] Is a directory: 'models'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.argv));
    auto r = run(c.argv);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(ZelmarProgram, RejectsAModelThatIsNotUtf8) {
  // The bad byte follows "// caf", six characters, on the second line, hence position 2:7. The
  // message prints it as "?" and puts the caret under it, after four columns of indent.
  write("bad.mod", "dvar float x;\n// caf\xe9\n");
  for (const char* out : {"py", "json"}) {
    SCOPED_TRACE(out);
    auto r = run({"solve", "bad.mod", "--out", out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Error during solve/export: Model error at bad.mod:2:7: the file is not UTF-8 (byte "
              "0xe9 here): save it as UTF-8\n"
              "    // caf?\n"
              "          ^\n");
  }
}

TEST_F(ZelmarProgram, LeavesTheOutputFileAloneWhenTheCommandFails) {
  write("bad.mod", "\xff");
  write("keep.txt", "earlier content");
  // The old content survives only if the output file is not opened for writing before the model
  // has been read successfully.
  auto r = run({"solve", "bad.mod", "--out", "py", "--out-file", "keep.txt"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_file(file("keep.txt")), "earlier content");
  // The same failure with a name that does not exist yet: no empty file may be left behind. The
  // model is the single byte 0xff, so the position is 1:1.
  r = run({"solve", "bad.mod", "--out-file", "new.json"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "Error during solve/export: Model error at bad.mod:1:1: the file is not UTF-8 (byte "
            "0xff here): save it as UTF-8\n"
            "    ?\n"
            "    ^\n");
  EXPECT_FALSE(std::filesystem::exists(file("new.json")));
}

TEST_F(ZelmarProgram, OpensTheIdeWithoutASubCommandAndWithIde) {
  // The IDE serves until Ctrl-C; closing it that way ends the program with 0.
  struct IdeCase {
    std::vector<std::string> argv;
    // Whether "[DEBUG]" must appear on standard error; the check works both ways, so a debug line
    // without --debug fails too.
    bool debug;
  };
  const IdeCase cases[] = {{{}, false}, {{"ide"}, false}, {{"ide", "--debug"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.argv));
    std::vector<std::string> argv = {ZELMAR_PROGRAM};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    testing::RunOptions options;
    options.cwd = dir_.path();
    // Ctrl-C a moment after the IDE has printed its address (it starts in a fraction of a second
    // on a quiet machine; the time limit bounds a hang).
    options.timeout_seconds = 60;
    // The signal is tied to the printed address rather than to process start, so a slow start does
    // not get interrupted before the server is up.
    options.signal_after = std::make_pair(1.5, SIGINT);
    options.signal_after_text = "http://127.0.0.1:";
    options.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};  // no browser windows from a test
    auto r = testing::run_program(argv, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Only the address up to the port is matched, so the test does not depend on which port the
    // IDE uses.
    EXPECT_NE(r.out.find("http://127.0.0.1:"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("[DEBUG]") != std::string::npos, c.debug) << r.err;
  }
}

}  // namespace
}  // namespace zelmar
