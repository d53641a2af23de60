// `zelmar genai insight` on generated models with decision variables: the solution that the
// explanation is asked for. These need the SciPy back end's column and constraint sections.
#include <gtest/gtest.h>

#include "genai_cli_fixture.hpp"
#include "support/python_json.hpp"

namespace zelmar::genai_cli_testing {
namespace {

using genai_testing::openai_answer;
using genai_testing::OPENAI_CHAT;
using genai_testing::pair_answer;
using genai_testing::sent_messages;
using ::zelmar::testing::python_json;

const std::string kFeedbackRequest =
    "Translate the following optimization solution into clear, non-technical language targeting "
    "a lay user. Include key findings and suggested next steps.\n\nSolution:\n";

TEST_F(GenaiCommand, InsightExplainsTheSolutionOfTheGeneratedModel) {
  struct Case {
    std::string mod, dat;
    double objective;
    std::vector<std::pair<std::string, double>> solution;
  };
  const Case cases[] = {
      // Enumerating the integer points of x + y <= 4, x + 3y <= 6, x <= 3 gives 3x + 2y = 11 at
      // x = 3, y = 1.
      {"dvar int+ x;\ndvar int+ y;\nmaximize 3 * x + 2 * y;\nsubject to {\n  x + y <= 4;\n"
       "  x + 3 * y <= 6;\n  x <= 3;\n}\n",
       "",
       11.0,
       {{"x", 3.0}, {"y", 1.0}}},
      // The data file reaches the solve: the largest integer x with x <= n = 7.
      {"int n = ...;\ndvar int+ x;\nmaximize x;\nsubject to {\n  x <= n;\n}\n",
       "n = 7;\n",
       7.0,
       {{"x", 7.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mod);
    std::filesystem::remove_all(dir_.file("tmp"));
    fake.script_json(OPENAI_CHAT, openai_answer(pair_answer(c.mod, c.dat)));
    fake.script_json(OPENAI_CHAT, openai_answer("Make the most of it."));
    std::size_t before = fake.requests(OPENAI_CHAT).size();
    auto r = run({"genai", "insight", "p"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "# GenAI Insight\n\n## Problem Description\n\np\n\n## Insight\n\nMake the "
              "most of it.\n\n");
    auto chats = fake.requests(OPENAI_CHAT);
    ASSERT_EQ(chats.size(), before + 2);
    std::string question = sent_messages(chats.back()).back();
    ASSERT_EQ(question.rfind("user: ", 0), 0u);
    question.erase(0, 6);
    ASSERT_EQ(question.rfind(kFeedbackRequest, 0), 0u) << question;
    std::string sol_text = question.substr(
        kFeedbackRequest.size(), question.find("\n\nModel file (") - kFeedbackRequest.size());
    Value result = python_json(sol_text);
    EXPECT_EQ(result.get("status"), Value("OPTIMAL"));
    EXPECT_NEAR(result.get("objective_value").as_float(), c.objective, 1e-6);
    for (const auto& [name, value] : c.solution) {
      EXPECT_NEAR(result.get("solution").get(name).as_float(), value, 1e-6) << name;
    }
    // Rendered as the solve command renders it: sorted keys, two-space indentation.
    EXPECT_EQ(py_json_dumps(result), sol_text);
  }
}

}  // namespace
}  // namespace zelmar::genai_cli_testing
