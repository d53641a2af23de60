// Test support: runs a piece of a test under a C locale whose decimal point is a comma (German,
// French, ...), as a host program that calls setlocale(LC_ALL, "") does for such a user. The
// setup script generates de_DE.UTF-8 where it can; on a machine without any such locale the test
// skips (GTEST_SKIP when active() is false).
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace zelmar::testing {

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    const char* now = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = now ? now : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                             "nl_NL.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr &&
          std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
        name_ = name;
        return;
      }
    }
    std::setlocale(LC_NUMERIC, saved_.c_str());
  }
  ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  // Whether such a locale is in effect; the locale's name.
  bool active() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

 private:
  std::string saved_;
  std::string name_;
};

}  // namespace zelmar::testing
