// The node-file route: the node count, the nodes, its messages and its log.
#include <gtest/gtest.h>

#include <string>

#include "anm_fixture.hpp"

using anmtest::AnmDir;
using anmtest::blanks;
using anmtest::lines;
using anmtest::right;

namespace {

struct Outcome {
  ts::RunResult run;
  std::string log;
  bool hessian;
};

Outcome run_nodes(const std::string& nodes) {
  AnmDir d;
  d.list({"1abc"});
  d.params("5.0", "1.0");
  d.write("1abc.xyz", nodes);
  Outcome o{d.run(), "", false};
  o.log = d.has("1abc_Hessian XYZ.log") ? d.read("1abc_Hessian XYZ.log") : "<no log>";
  o.hessian = d.has("1abc_Hessian.dat");
  return o;
}

const std::string kCountLine = "The total node number read from [1abc.xyz] file is : ";

}  // namespace

TEST(HessianXyz, ThreeNodesAreReadAndReported) {
  const Outcome o = run_nodes("3\n0 0 0\n1.5 0 0\n3.0 0 0\n");
  EXPECT_EQ(o.run.status, 0) << o.run.err;
  EXPECT_TRUE(o.hessian);
  const std::string head =
      lines({kCountLine + right("3", 12), blanks(4),
             "Successfully read in the coordinates data from [1abc.xyz] file."});
  EXPECT_EQ(o.run.out.substr(0, head.size()), head);
  EXPECT_EQ(o.log.substr(0, head.size() + 5), head + blanks(4) + "\n");
}

TEST(HessianXyz, NodeFilesThatEndTheRouteWithTheirLines) {
  const std::string bad_count =
      lines({"Error! The first line in file [1abc.xyz] is not the total node number!", blanks(4)});
  const auto counted = [](const char* n) { return lines({kCountLine + right(n, 12), blanks(4)}); };
  const struct {
    const char* what;
    const char* nodes;
    std::string lines;  // on the console and in the log alike
  } cases[] = {
      {"count of zero", "0\n", bad_count},
      {"negative count", "-2 nodes\n0 0 0\n", bad_count},
      {"fewer nodes than the count", "5\n0 0 0\n1 0 0\n2 0 0\n3 0 0\n",
       counted("5") + lines({"Error! The actual nodes number in file [1abc.xyz] is not right!",
                             "-- Supposed to read in nodes : " + right("5", 12),
                             "-- Actually to read in nodes : " + right("4", 12), blanks(4)})},
      // The common molecular format, a comment line and element symbols: a
      // value that is not a number ends the route without a further line.
      {"element symbols", "2\ncomment line\nC 1.0 2.0 3.0\nC 2.0 2.0 3.0\n", counted("2")},
      // The words Inf and NaN are no numbers either.
      {"infinity", "2\n0 0 inf\n1 0 0\n", counted("2")},
      {"not a number", "2\n0 0 0\nNaN 0 0\n", counted("2")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = run_nodes(c.nodes);
    EXPECT_EQ(o.run.out, c.lines);
    EXPECT_EQ(o.log, c.lines);
    EXPECT_FALSE(o.hessian);
    EXPECT_EQ(o.run.status, 1);
  }
}

TEST(HessianXyz, NodeValuesMaySpreadOverLinesAndExtraLinesAreIgnored) {
  const Outcome o = run_nodes("2 nodes follow\n0 0\n0 extra words\n2 0 0\nnot read\n");
  EXPECT_EQ(o.run.status, 0) << o.run.out << o.run.err;
  EXPECT_TRUE(o.hessian);
  EXPECT_NE(o.log.find("The total non-zero matrix elements is : " + right("4", 24)), std::string::npos);
  EXPECT_EQ(o.log.find("rij"), std::string::npos);  // no sum of squares in this log
}

TEST(HessianXyz, FirstValueThatIsNotAnIntegerIsFatal) {
  for (const char* first : {"# nodes\n1 2 3\n", "2.5\n0 0 0\n1 1 1\n", ""}) {
    SCOPED_TRACE(first);
    const Outcome o = run_nodes(first);
    EXPECT_EQ(o.run.status, 1);
    EXPECT_NE(o.run.err.find("1abc.xyz"), std::string::npos) << o.run.err;
    EXPECT_EQ(o.run.err.find("produced no"), std::string::npos);  // the run stopped at once
    EXPECT_FALSE(o.hessian);
  }
}
