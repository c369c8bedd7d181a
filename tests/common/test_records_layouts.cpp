// Every layout descriptor written in the programs' sources parses: a string
// literal that begins with "(" and ends with ")" is a layout, and a bad one
// would otherwise stop a run only when its line is reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/records.hpp"
#include "support/stop_check.hpp"
#include "support/test_support.hpp"

namespace {

struct Literal {
  std::string file;
  int line;
  std::string text;  // escapes resolved
};

// The string literals of C++ source text, outside comments and character
// literals.
std::vector<Literal> literals_of(const std::string& file, const std::string& src) {
  std::vector<Literal> out;
  int line = 1;
  for (std::size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i + 1 < src.size() && src[i + 1] != '\n') ++i;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      for (i += 2; i + 1 < src.size() && !(src[i] == '*' && src[i + 1] == '/'); ++i)
        if (src[i] == '\n') ++line;
      ++i;
    } else if (c == '\'' || c == '"') {
      Literal lit{file, line, {}};
      for (++i; i < src.size() && src[i] != c; ++i) {
        if (src[i] == '\\' && i + 1 < src.size()) ++i;
        lit.text.push_back(src[i]);
      }
      if (c == '"') out.push_back(std::move(lit));
    }
  }
  return out;
}

TEST(LayoutsInTheSources, EveryOneParses) {
  const std::filesystem::path root(SOURCE_DIR);
  std::vector<std::string> layouts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    for (const Literal& l : literals_of(name, ts::read_file(entry.path().string()))) {
      if (l.text.size() < 2 || l.text.front() != '(' || l.text.back() != ')') continue;
      layouts.push_back(l.text);
      const ts::StopResult r = ts::run_to_stop([&] { rec::Format f(l.text); });
      EXPECT_FALSE(r.stopped) << l.file << ":" << l.line << ": " << r.notice;
    }
  }
  // The scan finds the layouts of the record writers.
  for (const char* known : {"(I6,3F14.6,2X,A1,I5,1X,A3,1X,A4)", "(A,F)",
                            "(A15,2x,3(F4.2,4x))"})
    EXPECT_NE(std::find(layouts.begin(), layouts.end(), known), layouts.end()) << known;
}

TEST(LayoutsInTheSources, TheScanSkipsCommentsAndCharacters) {
  const std::vector<Literal> found =
      literals_of("x.cpp", "f(\"(A,I5)\"); // \"(Q)\"\n/* \"(Z)\" */ char q = '\"'; g(\"(\\\"x\\\")\");\n");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].text, "(A,I5)");
  EXPECT_EQ(found[1].text, "(\"x\")");
  EXPECT_EQ(found[1].line, 2);
}

}  // namespace
