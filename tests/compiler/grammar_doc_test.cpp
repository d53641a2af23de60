// The grammar document describes the language exactly: every example it gives as accepted
// compiles, and every example it gives as refused is refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/compiler/core/model_compiler.hpp"
#include "platform/grammars/grammar.hpp"
#include "shared_types/errors.hpp"

namespace zelmar::platform {
namespace {

struct Block {
  std::string lang;
  std::string text;
  int line;
};

// The fenced code blocks of a markdown text, with their language tag and starting line.
std::vector<Block> code_blocks(const std::string& md) {
  std::vector<Block> out;
  std::size_t pos = 0;
  int line = 1;
  bool inside = false;
  Block cur;
  while (pos < md.size()) {
    std::size_t nl = md.find('\n', pos);
    // The last line may lack its line end.
    if (nl == std::string::npos) nl = md.size();
    std::string l = md.substr(pos, nl - pos);
    // Any line that starts with three backticks opens or closes a block, and what follows them on
    // an opening line is the whole tag. A block still open at the end of the text is dropped.
    if (l.rfind("```", 0) == 0) {
      if (!inside) {
        cur = Block{l.substr(3), "", line + 1};
        inside = true;
      } else {
        out.push_back(cur);
        inside = false;
      }
    } else if (inside) {
      cur.text += l + "\n";
    }
    pos = nl + 1;
    ++line;
  }
  return out;
}

TEST(GrammarDocumentTest, HasItsTitle) {
  const std::string& text = zelmar_grammar_text();
  // rfind with position 0 only tests the start of the text.
  EXPECT_EQ(text.rfind("# Zelmar grammar", 0), 0u);
  EXPECT_STREQ(ZELMAR_GRAMMAR_FILE_NAME, "Zelmar grammar.md");
}

TEST(GrammarDocumentTest, ExamplesCompileAndRefusedExamplesAreRefused) {
  std::vector<Block> blocks = code_blocks(zelmar_grammar_text());
  int accepted = 0, refused = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    if (b.lang != "opl" && b.lang != "opl-refused") continue;
    std::optional<std::string_view> data;
    // The data must be the very next block; prose between the two does not matter. The view stays
    // valid because blocks is not changed in the loop.
    if (i + 1 < blocks.size() && blocks[i + 1].lang == "dat") data = blocks[i + 1].text;
    if (b.lang == "opl") {
      ++accepted;
      try {
        parse_model(b.text, data);
      } catch (const SemanticError& e) {
        ADD_FAILURE() << "example at line " << b.line << " of the grammar document fails:\n"
                      << e.what();
      }
    } else {
      ++refused;
      EXPECT_THROW(parse_model(b.text, data), SemanticError) << "example at line " << b.line;
    }
  }
  // Lower bounds, so that the test cannot pass by finding few or no examples, for instance after a
  // change of the tags.
  EXPECT_GE(accepted, 15);
  EXPECT_GE(refused, 5);
}

}  // namespace
}  // namespace zelmar::platform
