// The fixture of the tests that run programs as child processes in a scratch folder of their own:
// files are written there and every child starts in it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace zelmar {

class ScratchProgramTest : public ::testing::Test {
 protected:
  // `argv` as given (its first item is the program), in the scratch folder.
  testing::ProgramRun run_argv(const std::vector<std::string>& argv,
                               double timeout_seconds = testing::RunOptions{}.timeout_seconds) {
    testing::RunOptions options;
    options.cwd = dir_.path();
    options.timeout_seconds = timeout_seconds;
    return testing::run_program(argv, options);
  }
  // The zelmar program with `args`.
  testing::ProgramRun run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {ZELMAR_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_argv(argv);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_.file(name), std::ios::binary) << text;
  }
  testing::ScratchDir dir_;
};

}  // namespace zelmar
