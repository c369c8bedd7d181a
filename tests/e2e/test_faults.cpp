// The real programs under the faults of a real machine: a full disk, a
// read-only directory, a killed job, a FIFO or a directory where an input
// belongs, a symbolic link where an output belongs.  A run that fails leaves
// no file under a final name that is partial or stale, and nothing outside
// its directory changes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

struct Program {
  const char* example;  // directory of the inputs, and of the expected outputs
  const char* exe;
  const char* input;
  const char* root = EXAMPLES_DIR;  // where the inputs' directory is
};
const Program kAnm{"anm", ANM_HESSIAN_EXE, ""};
// With the modes stage, whose modes are found while the Hessian is written.
const Program kAnmModes{"anm_modes", ANM_HESSIAN_EXE, ""};
// A pathway with deformation vector files of its own (the bundled example
// makes them with deformation_vectors first).
const Program kPathway{"pathway_ubq", PATHWAY_EXE, "Y\n", FIXTURES_DIR};

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A working directory holding the example's inputs.
struct Workdir {
  explicit Workdir(const Program& p) : program(p) {
    const std::string source = std::string(p.root) + "/" + p.example;
    for (const std::string& name : names_in(source)) ts::copy_file(source + "/" + name, tmp.file(name));
    inputs = names_in(tmp.path());
  }
  // The files the run left that are not its inputs.
  std::set<std::string> left() const {
    std::set<std::string> out;
    for (const std::string& name : names_in(tmp.path()))
      if (!inputs.count(name)) out.insert(name);
    return out;
  }
  // Runs the program through the shell: `prefix` sets limits and signals.
  ts::RunResult run(const std::string& prefix = "") const {
    return ts::shell_in(tmp.path(), prefix + "exec '" + program.exe + "'" +
                                        (*program.input ? " <<'EOF'\n" + std::string(program.input) + "EOF\n" : " </dev/null"),
                        120);
  }
  const Program& program;
  ts::TempDir tmp;
  std::set<std::string> inputs;
};

std::string expected(const Program& p, const std::string& name) {
  return ts::read_file(std::string(EXPECTED_DIR) + "/" + p.example + "/" + name);
}

// What a failed run may leave: the listed complete files (byte for byte as
// a good run writes them) and nothing else, no temporary either.
void expect_only_whole_files(const Workdir& w, const std::set<std::string>& allowed) {
  for (const std::string& name : w.left()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(allowed.count(name)) << "left behind";
    EXPECT_TRUE(w.tmp.read(name) == expected(w.program, name)) << "partial";
  }
}

TEST(Faults, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  const struct {
    const Program& program;
    const char* input;
    bool fifo;  // a FIFO, else a directory
    const char* kind;
  } cases[] = {
      {kAnm, "PDBList.inp", true, "a FIFO"},
      {kAnm, "1ubi.pdb", true, "a FIFO"},
      {kPathway, "Transition_Pathway.inp", true, "a FIFO"},
      {kPathway, "[ubq1]_DfmVector_Iteration02.xyz", true, "a FIFO"},
      // Optional inputs that exist are used: a directory is not an absent file.
      {kAnm, "Network_illustration.inp", false, "a directory"},
      {kAnm, "Color Palette.dat", false, "a directory"},
      {kAnm, "spherical_pertubation.inp", false, "a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Workdir w(c.program);
    fs::remove(w.tmp.file(c.input));
    if (c.fifo)
      ASSERT_EQ(mkfifo(w.tmp.file(c.input).c_str(), 0644), 0);
    else
      fs::create_directory(w.tmp.file(c.input));
    w.inputs.insert(c.input);
    const ts::RunResult r = w.run();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(std::string("Fatal: ") + c.input + ": cannot open for reading: is " + c.kind +
                         ", not a regular file\n"),
              std::string::npos)
        << r.err;
    // A structure file that does not load ends that structure, not the
    // batch: its log is complete, the message at its end.
    if (std::string(c.input) == "1ubi.pdb") {
      EXPECT_TRUE(w.tmp.read("1ubi_Hessian.log").ends_with("not a regular file\n"));
      fs::remove(w.tmp.file("1ubi_Hessian.log"));
    }
    expect_only_whole_files(w, names_in(std::string(EXPECTED_DIR) + "/" + c.program.example));
  }
}

TEST(Faults, ByteOrderMarksAreSkipped) {
  // A byte-order mark before a HEADER record, a node name, an identifier:
  // the run writes what it writes without them.
  const struct {
    const Program& program;
    std::set<std::string> marked;
  } cases[] = {
      {kAnm, {"PDBList.inp", "PDB Nodes Atoms.inp", "1ubi.pdb"}},
      {kPathway, {"Transition_Pathway.inp", "PDB Nodes Atoms.inp", "ubq1.pdb"}},
  };
  for (const auto& c : cases) {
    Workdir w(c.program);
    for (const std::string& name : c.marked) w.tmp.write(name, "\xEF\xBB\xBF" + w.tmp.read(name));
    const ts::RunResult r = w.run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected(c.program, "console.out"));
    std::set<std::string> all = names_in(std::string(EXPECTED_DIR) + "/" + c.program.example);
    all.erase("console.out");
    EXPECT_EQ(w.left(), all);
    expect_only_whole_files(w, all);
  }
}

TEST(Faults, SymlinkedOutputNamesAreReplacedNotFollowed) {
  const struct {
    const Program& program;
    std::set<std::string> links;
  } cases[] = {
      {kAnm, {"1ubi_Hessian.log", "1ubi_network.py", "1ubi_Hessian.dat"}},
      {kPathway, {"ubq1_Sequence.dat", "[ubq1-ubq3]_Transition Trajectory.pdb"}},
  };
  for (const auto& c : cases) {
    Workdir w(c.program);
    ts::TempDir outside;
    for (const std::string& name : c.links) {
      outside.write(name, "outside the working directory\n");
      fs::create_symlink(outside.file(name), w.tmp.file(name));
    }
    const ts::RunResult r = w.run();
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& name : c.links) {
      SCOPED_TRACE(name);
      EXPECT_EQ(outside.read(name), "outside the working directory\n");
      EXPECT_FALSE(fs::is_symlink(w.tmp.file(name)));
      EXPECT_TRUE(w.tmp.read(name) == expected(c.program, name));
    }
  }
}

TEST(Faults, InputsThatWouldFloodMemoryOrDiskAreRefused) {
  // 70 bytes whose index ranges span 3 models, 36 chains and 11000 residue
  // numbers; a coil length that cuts the springs into 0.001 Å pieces.
  const std::string tiny = "MODEL 1\nATOM      1  CA  ALA A-999\nMODEL 3\nATOM      2  CA  ALA 99999\n";
  const struct {
    const Program& program;
    const char* notice;
    std::set<std::string> whole;
  } cases[] = {
      {kAnm, "Error! The structure arrays of [tiny.pdb] would need 3719289852 bytes", {}},
      {kPathway, "Error! The structure arrays of [tiny.pdb] would need 3682465200 bytes", {}},
      {kAnm, "Error! The network drawing of [1ubi] would have more than 4000000 spring pieces",
       {"1ubi_Hessian.dat", "1ubi_Hessian.log"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    Workdir w(c.program);
    // The file to edit, what to find in it and what to put in its place.
    auto edit = [&w](const std::string& name, const std::string& from, const std::string& to) {
      std::string text = w.tmp.read(name);
      w.tmp.write(name, text.replace(text.find(from), from.size(), to));
    };
    if (c.whole.empty()) {
      w.tmp.write("tiny.pdb", tiny);
      w.inputs.insert("tiny.pdb");
      if (&c.program == &kAnm) {
        w.tmp.write("PDBList.inp", "tiny\n====\n");
      } else {
        edit("Transition_Pathway.inp", "ubq1", "tiny");
        edit("Transition_Pathway.inp", "\n2\n", "\n0\n");  // no deformation files
      }
    } else {
      edit("Network_illustration.inp", "\n2.5\n", "\n0.001\n");
    }
    const ts::RunResult r = w.run();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.notice), std::string::npos) << r.err;
    // anm_hessian goes on with the batch after a structure that does not
    // load: that structure's log is complete, its message at the end.
    if (&c.program == &kAnm && c.whole.empty()) {
      const std::string log = w.tmp.read("tiny_Hessian.log");
      EXPECT_NE(log.find(c.notice), std::string::npos) << log;
      fs::remove(w.tmp.file("tiny_Hessian.log"));
    }
    expect_only_whole_files(w, c.whole);
  }
}

TEST(Faults, ARerunLeavesNoResultOfAnEarlierRun) {
  // A first run writes every output; the second, with other files or
  // parameters, writes fewer or fails, and leaves exactly what it wrote.
  const std::string expected_modes = std::string(EXPECTED_DIR) + "/anm_modes";
  const struct {
    const char* what;
    const Program& program;
    std::function<void(const Workdir&)> change;
    int status;
    std::set<std::string> gone;     // outputs of the first run that must not remain
    std::set<std::string> changed;  // outputs rewritten with other content
  } cases[] = {
      {"one movie fewer, and movies of other numbers left over", kAnmModes,
       [](const Workdir& w) {
         std::string p = w.tmp.read("Normal_Modes.inp");
         w.tmp.write("Normal_Modes.inp", p.replace(p.find("\n2\n"), 3, "\n1\n"));
         w.tmp.write("1ubi_Mode31.pdb", "an earlier run\n");
         w.tmp.write("ca76_Mode9.pml", "an earlier run\n");
       },
       0, {"1ubi_Mode8.pdb", "1ubi_Mode8.pml", "ca76_Mode8.pdb", "ca76_Mode8.pml"}, {}},
      // The GNM stage stays, and writes the same node table.
      {"the modes turned off", kAnmModes,
       [](const Workdir& w) { fs::remove(w.tmp.file("Normal_Modes.inp")); }, 0,
       {"1ubi_Fluctuations.dat", "1ubi_Fluctuations.svg", "1ubi_Correlations.dat",
        "1ubi_Correlations.svg", "1ubi_Mode7.pdb", "1ubi_Mode7.pml", "1ubi_Mode8.pdb",
        "1ubi_Mode8.pml", "1ubi_Modes.dat", "1ubi_Modes.log", "1ubi_Modes.nmd",
        "ca76_Fluctuations.dat", "ca76_Fluctuations.svg", "ca76_Correlations.dat",
        "ca76_Correlations.svg", "ca76_Mode7.pdb", "ca76_Mode7.pml", "ca76_Mode8.pdb",
        "ca76_Mode8.pml", "ca76_Modes.dat", "ca76_Modes.log", "ca76_Modes.nmd"},
       {}},
      {"the GNM modes turned off", kAnmModes,
       [](const Workdir& w) { fs::remove(w.tmp.file("GNM_Modes.inp")); }, 0,
       {"1ubi_GNM_Modes.dat", "1ubi_GNM_Fluctuations.dat", "1ubi_GNM_Fluctuations.svg",
        "1ubi_GNM_Correlations.dat", "1ubi_GNM_Correlations.svg", "1ubi_GNM_Modes.log",
        "ca76_GNM_Modes.dat", "ca76_GNM_Fluctuations.dat", "ca76_GNM_Fluctuations.svg",
        "ca76_GNM_Correlations.dat", "ca76_GNM_Correlations.svg", "ca76_GNM_Modes.log"},
       {}},
      {"two nodes in contact at one position", kAnmModes,
       [](const Workdir& w) {
         std::string p = w.tmp.read("1ubi.pdb");
         const std::size_t first = p.find("  CA  MET A   1"), second = p.find("  CA  GLN A   2");
         p.replace(second + 19, 24, p.substr(first + 19, 24));
         w.tmp.write("1ubi.pdb", p);
       },
       1,
       {"1ubi_Hessian.dat", "1ubi_Fluctuations.dat", "1ubi_Fluctuations.svg",
        "1ubi_Correlations.dat", "1ubi_Correlations.svg", "1ubi_Mode7.pdb", "1ubi_Mode7.pml",
        "1ubi_Mode8.pdb", "1ubi_Mode8.pml", "1ubi_Modes.dat", "1ubi_Modes.log", "1ubi_Modes.nmd",
        "1ubi_Nodes.dat", "1ubi_GNM_Modes.dat", "1ubi_GNM_Fluctuations.dat",
        "1ubi_GNM_Fluctuations.svg", "1ubi_GNM_Correlations.dat", "1ubi_GNM_Correlations.svg",
        "1ubi_GNM_Modes.log"},
       {"1ubi_Hessian.log"}},
      {"the drawing not asked for", kAnm,
       [](const Workdir& w) { fs::remove(w.tmp.file("Network_illustration.inp")); }, 0,
       {"1ubi_network.py"}, {}},
      {"the drawing refused", kAnm,
       [](const Workdir& w) {
         std::string p = w.tmp.read("Network_illustration.inp");
         w.tmp.write("Network_illustration.inp", p.replace(p.find("\n2.5\n"), 5, "\n0.001\n"));
       },
       1, {"1ubi_network.py"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workdir w(c.program);
    ASSERT_EQ(w.run().status, 0);
    const std::set<std::string> first = w.left();
    c.change(w);
    // What the change plants beside the first run's outputs (movies of
    // other numbers) counts as an output: it must go as well.
    const ts::RunResult r = w.run();
    EXPECT_EQ(r.status, c.status) << r.err;
    std::set<std::string> want;
    for (const std::string& name : first)
      if (!c.gone.count(name)) want.insert(name);
    EXPECT_EQ(w.left(), want);
    for (const std::string& name : want) {
      SCOPED_TRACE(name);
      if (!c.changed.count(name)) {
        EXPECT_TRUE(w.tmp.read(name) == expected(c.program, name));
      }
    }
  }
}

TEST(Faults, ADeviceUnderAnOutputsNameIsWrittenInPlace) {
  Workdir w(kAnm);
  // A character device like /dev/null under the Hessian's name.
  if (mknod(w.tmp.file("1ubi_Hessian.dat").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here";
  w.inputs.insert("1ubi_Hessian.dat");
  const ts::RunResult r = w.run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_character_file(w.tmp.file("1ubi_Hessian.dat")));
  EXPECT_EQ(w.tmp.read("1ubi_Hessian.log"), expected(kAnm, "1ubi_Hessian.log"));
}

TEST(Faults, AFullDiskLeavesNoPartialOrStaleResult) {
  // 100 blocks of 512 bytes: the Hessian (1.1 MB) and the trajectory (80 kB)
  // do not fit; the logs and listings do.
  const struct {
    const Program& program;
    const char* victim;  // the file that does not fit
    std::set<std::string> stale;  // results of an earlier run, left in place
    std::set<std::string> whole;  // complete before the fault
  } cases[] = {
      {kAnm, "1ubi_Hessian.dat", {"1ubi_Hessian.dat", "1ubi_Hessian.log"}, {}},
      {kAnmModes, "1ubi_Hessian.dat", {"1ubi_Hessian.dat", "1ubi_Hessian.log"}, {}},
      {kPathway,
       "[ubq1-ubq3]_Transition Trajectory.pdb",
       {"[ubq1-ubq3]_Transition Trajectory.pdb", "[ubq1-ubq3]_TopEngStruc.pdb",
        "[ubq1-ubq3]_Transition_State.pdb", "[ubq1-ubq3]_Energy Evaluation[02].log"},
       {"ubq1_Sequence.dat", "ubq3_Sequence.dat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.victim);
    Workdir w(c.program);
    for (const std::string& name : c.stale) w.tmp.write(name, "an earlier run\n");
    const ts::RunResult r = w.run("ulimit -f 100; ");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(std::string("Fatal: ") + c.victim + ": write failed: file too large\n"),
              std::string::npos)
        << r.err;
    expect_only_whole_files(w, c.whole);
  }
}

TEST(Faults, AReadOnlyDirectoryGetsNoFile) {
  Workdir w(kAnm);
  ASSERT_EQ(chmod(w.tmp.path().c_str(), 0555), 0);
  // The superuser writes anywhere: run as nobody then.
  const std::string prefix = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  ts::RunResult r = ts::shell_in(w.tmp.path(), prefix + "'" + ANM_HESSIAN_EXE + "' </dev/null");
  chmod(w.tmp.path().c_str(), 0700);
  if (r.status == 127 || r.status == 126) GTEST_SKIP() << "cannot run as another user: " << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Fatal: 1ubi_Hessian.log: cannot open for writing: permission denied\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(w.left().empty());
}

TEST(Faults, AKilledJobLeavesOnlyATemporaryName) {
  // 20000 random nodes, about 20 springs each: a Hessian of some 300 MB.
  Workdir w(kAnm);
  w.tmp.write("PDBList.inp", "bign\n====\n");
  std::string nodes = "20000\n";
  uint64_t s = 12345;
  auto next = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s >> 11) / 9007199254740992.0 * 192.0;
  };
  for (int i = 0; i < 20000; ++i) {
    const double x = next(), y = next(), z = next();
    nodes += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
  }
  w.tmp.write("bign.xyz", nodes);
  w.inputs.insert("bign.xyz");
  w.tmp.write("bign_Hessian.dat", "an earlier run\n");
  // Killed once its Hessian has 2 MB on disk.
  const ts::RunResult r = ts::shell_in(
      w.tmp.path(), std::string("'") + ANM_HESSIAN_EXE + "' </dev/null >/dev/null 2>&1 & pid=$!\n" +
                        "until [ -n \"$(find . -name '.bign_Hessian.dat~*' -size +2M)\" ]; do\n" +
                        "  kill -0 $pid 2>/dev/null || { echo finished; exit 3; }; sleep 0.01; done\n" +
                        "kill -9 $pid; wait $pid; echo killed\n");
  ASSERT_EQ(r.out, "killed\n") << r.err;
  const std::set<std::string> left = w.left();
  EXPECT_FALSE(left.count("bign_Hessian.dat"));  // neither partial nor the earlier run's
  EXPECT_FALSE(left.count("bign_Hessian XYZ.log"));
  bool temporary = false;
  for (const std::string& name : left) temporary |= name.starts_with(".bign_Hessian.dat~");
  EXPECT_TRUE(temporary);
}

}  // namespace
