// Stopping long work from outside: the check is asked once every kStopPollSteps polls, what it
// throws reaches the work's owner through every handler of the work, and once stopped the work
// cannot go on.
#include "shared_types/work_stop.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "shared_types/errors.hpp"

namespace zelmar {
namespace {

// The polls between two asks, as a count of steps.
constexpr std::uint64_t kSteps = kStopPollSteps;

// The work: `steps` polls, each in a handler that takes every fault of the model for one (as the
// generators' fallbacks do) and goes on; how many steps it made.
std::uint64_t work(std::uint64_t steps) {
  std::uint64_t done = 0;
  for (std::uint64_t k = 0; k < steps; ++k) {
    try {
      poll_stop();
    } catch (const std::exception&) {
      // a fault of the model: the work goes on
    }
    ++done;
  }
  return done;
}

TEST(WorkStop, TheCheckIsAskedOnceEveryPollStepsAndItsErrorReachesTheOwner) {
  int asked = 0;
  // A check that lets the work go on: asked once per kStopPollSteps polls.
  EXPECT_EQ(stoppable([&] { ++asked; }, [] { return work(10 * kSteps); }), 10 * kSteps);
  EXPECT_EQ(asked, 10);

  // A check that stops it at its third ask: the work ends there, past every handler of its own,
  // and its owner gets what the check threw.
  asked = 0;
  std::uint64_t done = 0;
  try {
    stoppable(
        [&] {
          if (++asked == 3) throw TimeoutError("stopped at the third ask");
        },
        [&] { return done = work(10 * kSteps); });
    ADD_FAILURE() << "the work was not stopped";
  } catch (const TimeoutError& e) {
    EXPECT_EQ(std::string(e.what()), "stopped at the third ask");
  }
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(done, 0u);  // the work never returned
}

TEST(WorkStop, OnceStoppedEveryPollEndsTheWorkAgain) {
  // A handler that takes even the stop and goes on meets it at the very next poll.
  int polls_after = 0;
  try {
    stoppable([] { throw std::runtime_error("stop"); },
              [&] {
                try {
                  for (std::uint32_t k = 0; k < kStopPollSteps; ++k) poll_stop();
                } catch (...) {
                  // taken, and the work goes on
                }
                ++polls_after;
                poll_stop();
                ++polls_after;
              });
    ADD_FAILURE() << "the work was not stopped";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "stop");
  }
  EXPECT_EQ(polls_after, 1);
  // After the scope, polls ask nothing.
  EXPECT_EQ(work(3 * kSteps), 3 * kSteps);
}

TEST(WorkStop, WithoutACheckPollsAskNothing) {
  EXPECT_EQ(work(3 * kSteps), 3 * kSteps);
  EXPECT_EQ(stoppable({}, [] { return work(3 * kSteps); }), 3 * kSteps);
}

TEST(WorkStop, AnInnerScopeHasItsOwnCheck) {
  int outer = 0, inner = 0;
  stoppable([&] { ++outer; },
            [&] {
              work(kSteps);
              stoppable([&] { ++inner; }, [] { return work(2 * kSteps); });
              work(kSteps);
              return 0;
            });
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(outer, 2);
}

}  // namespace
}  // namespace zelmar
