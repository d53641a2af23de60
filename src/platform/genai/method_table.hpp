// The generative methods that the front ends list for their users: (display name, method id),
// in the order they are listed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelmar::platform {

inline const std::vector<std::pair<std::string, std::string>>& generative_methods() {
  static const std::vector<std::pair<std::string, std::string>> table = {
      {"Tarvik", "zelmar_generative"},
      {"Standard", "zelmar_standard"},
      {"Chain of Thought", "zelmar_chain_of_thought"},
      {"Tree of Thoughts", "zelmar_tree_of_thoughts"},
      {"Mirsa", "zelmar_mirsa"},
      {"Chain of Experts", "zelmar_chain_of_experts"},
      {"Reflexion", "zelmar_reflexion"},
  };
  return table;
}

}  // namespace zelmar::platform
