// The Hessian of an anisotropic elastic network, written as a sparse file,
// and the statistics of the network; shared by the three routes.
//
// Element order of pdb_id_Hessian.dat: the diagonal blocks of nodes 1..N,
// then the off-diagonal blocks of the pairs in contact with i < j (by i, then
// j); inside a block row by row; every element above the diagonal directly
// followed by its mirror.  Values are rounded to 16 significant digits (what
// E25.16 writes and reads back) and then written with 15.  The elements go
// straight from the block buffer to the file: only the contact lists are
// held, never the matrix.  Without the file the same elements are computed
// and counted, not laid out, so that the statistics are those of the file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "anm/anm.hpp"
#include "common/Progress.hpp"
#include "common/Threads.hpp"
#include "common/records_round.hpp"
#include "network/Contacts.hpp"
#include "network/Springs.hpp"

namespace anm {

namespace {

std::string hessian_file(std::string_view pdb_id) {
  return names::Identifier(pdb_id).file("_Hessian.dat");
}

// One message line on the console and in the log, then a record of blanks.
void report(rec::OutFile& log, const std::string& message) {
  const rec::Echo echo(&log);
  echo.write("(A)", {message});
  echo.list({"   "});
}

std::string no_nodes_message(std::string_view pdb_id) {
  return rec::join({"Error! The structure [", names::Identifier(pdb_id).padded(),
                    "] has no node sites: no Hessian matrix is written."});
}

// Lays out the stored elements at a cursor, each element above the diagonal
// followed by its mirror, and counts them.  The mirror record is the record
// just written with its two I8 index fields (columns 1-8 and 9-16)
// exchanged: the same texts that writing (column, row) gives, and the same
// value text.
class ElementWriter {
 public:
  // Row index I8, column index I8, 3 blanks, value E22.15, line feed:
  //   1-8 row   9-16 column   20-41 0.ddddddddddddddd E+ee
  static constexpr std::size_t kRecord = 42;

  // Writes at p, which has room for every record of the blocks it is given
  // and rec::kFieldSlack more; with p null only counts the elements.
  explicit ElementWriter(char* p) : p_(p) {}

  // The non-zero elements of a 3 by 3 block whose element (1, 1) is the
  // matrix element (row0 + 1, column0 + 1), row by row; with Part::upper
  // only those on or above the block's diagonal.  False at the first element that
  // is not a finite number: it is not written, and bad_row() and
  // bad_column() name it.
  enum class Part : uint8_t { upper, whole };
  bool block(const double (&b)[3][3], int32_t row0, int32_t column0, Part part) {
    for (int a = 0; a < 3; ++a)
      for (int c = part == Part::upper ? a : 0; c < 3; ++c) {
        const double v = b[a][c];
        if (v == 0.0) continue;
        const int32_t row = row0 + a + 1, column = column0 + c + 1;
        if (!std::isfinite(v)) {
          bad_row_ = row;
          bad_column_ = column;
          return false;
        }
        element(row, column, v);
      }
    return true;
  }
  char* end() const { return p_; }
  int64_t nnz() const { return nnz_; }
  int32_t bad_row() const { return bad_row_; }
  int32_t bad_column() const { return bad_column_; }

 private:
  void element(int32_t row, int32_t column, double value) {
    if (p_ == nullptr) {
      nnz_ += row < column ? 2 : 1;
      return;
    }
    char* const record = p_;
    char* q = rec::put_int_field(record, row, 8);
    q = rec::put_int_field(q, column, 8);
    q[0] = q[1] = q[2] = ' ';
    q = rec::put_exp_field(q + 3, hessian_rounding(value), 22, 15);
    *q++ = '\n';
    ++nnz_;
    if (row < column) {
      std::memcpy(q, record + 8, 8);
      std::memcpy(q + 8, record, 8);
      std::memcpy(q + 16, record + 16, kRecord - 16);
      q += kRecord;
      ++nnz_;
    }
    p_ = q;
  }

  char* p_;
  int64_t nnz_ = 0;
  int32_t bad_row_ = 0, bad_column_ = 0;
};

// The element records in file order, cut into chunks of consecutive nodes:
// first the diagonal blocks of every node, then the off-diagonal blocks of
// every node's pairs with j > i.  A chunk ends at kChunkRecords records
// (about 1.5 MB of text) or at kChunkWork neighbour visits, whichever comes
// first: a node's diagonal block visits all its neighbours for 9 records,
// so chunks of diagonal blocks end by their work, the others by their text,
// and the writing thread gets few chunks of a useful size.
struct ElementChunk {
  bool diagonal;
  int32_t first, last;  // nodes first .. last - 1
  std::size_t records;  // most records it can write
};

constexpr std::size_t kChunkRecords = 36864;
constexpr int64_t kChunkWork = 65536;

std::vector<ElementChunk> element_chunks(int32_t n, const Contacts& contacts) {
  std::vector<ElementChunk> chunks;
  for (const bool diagonal : {true, false}) {
    ElementChunk c{diagonal, 0, 0, 0};
    int64_t work = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int64_t all = contacts.start[i + 1] - contacts.start[i];
      const int64_t above =
          contacts.start[i + 1] -
          (std::lower_bound(contacts.index.begin() + contacts.start[i],
                            contacts.index.begin() + contacts.start[i + 1], i) -
           contacts.index.begin());
      work += diagonal ? all + 1 : above;
      c.records += diagonal ? 9 : static_cast<std::size_t>(18 * above);
      c.last = i + 1;
      if (work >= kChunkWork || c.records >= kChunkRecords || i + 1 == n) {
        chunks.push_back(c);
        c = ElementChunk{diagonal, i + 1, i + 1, 0};
        work = 0;
      }
    }
  }
  return chunks;
}

// What a chunk found besides its text.
struct ChunkResult {
  int64_t nnz = 0;
  int32_t bad_i = -1, bad_j = -1;  // the block of an element that is not finite
  int32_t bad_row = 0, bad_column = 0;
};

}  // namespace

double hessian_rounding(double value) {
  // The scratch layout of the value is E25.16: what it writes and reads back.
  return rec::round_e25_16(value);
}

void remove_hessian_file(std::string_view pdb_id) {
  const std::string name = hessian_file(pdb_id);
  rec::remove_output(name);
}

void remove_earlier_outputs(const names::Identifier& id) {
  remove_hessian_file(id.padded());
  for (const char* suffix :
       {"_Hessian.log", "_Hessian XYZ.log", "_Coordinates check.dat", "_network.py"})
    rec::remove_output(id.file(suffix));
  modes::remove_outputs(id);
  modes::remove_gnm_outputs(id);
}

void report_no_nodes(std::string_view pdb_id, rec::OutFile& log) {
  report(log, no_nodes_message(pdb_id));
}

bool hessian_assembly(std::string_view pdb_id, const std::vector<double>& x,
                      const std::vector<double>& y, const std::vector<double>& z,
                      const std::vector<double>& w, float cutoff, float force_constant,
                      rec::OutFile& log, RijSum rij_sum, Contacts& contacts,
                      const BesideWriting& beside, HessianText text_file) {
  const std::string id = names::Identifier(pdb_id).padded();
  const rec::Echo echo(&log);
  contacts = Contacts{};
  const auto n = static_cast<int32_t>(x.size());  // both routes count nodes in 4 bytes
  auto fail = [&](const std::string& message) {
    report(log, message);
    log.close();
    remove_hessian_file(id);
    return false;
  };

  if (n <= 0) return fail(no_nodes_message(id));
  // Matrix indices go to I8 fields.
  if (static_cast<int64_t>(n) * 3 > 99999999)
    return fail(rec::join({"Error! The structure [", id, "] has ", int_text(n),
                           " nodes: its matrix indices do not fit the Hessian file."}));

  // The parameters and the start line.
  log.list({"   "});
  log.write("(A,F)", {"The cutoff distance : ", cutoff});
  log.write("(A,F)", {"The force constant  : ", force_constant});
  log.list({"   "});
  echo.list({"   "});
  echo.write("(A)", {"Start generating the Hessian Matrix . . . . . .  "});

  const network::NodeView nodes(x, y, z, w);
  const progress::Clock contact_time;
  try {
    network::find_contacts(nodes, network::cutoff_squared(cutoff), contacts);
  } catch (const std::bad_alloc&) {
    return fail(rec::join({"Error! Not enough memory for the contacts of [", id,
                           "]: no Hessian matrix is written."}));
  }
  progress::report(contact_time.seconds(),
                   {"the contacts of [", id, "]: ",
                    int_text(static_cast<int64_t>(contacts.index.size() / 2)), " springs"});

  // Network statistics over the pairs i < j, in pair order, gathered ahead
  // of the elements: coincident nodes in contact would divide zero by zero.
  int64_t bonds = 0;
  double rij2_sum = 0.0;
  for (int32_t i = 0; i < n; ++i)
    for (int64_t p = contacts.start[i]; p < contacts.start[i + 1]; ++p) {
      const int32_t j = contacts.index[p];
      if (j < i) continue;
      const double r2 = network::pair_r2(nodes, i, j);
      if (r2 == 0.0)
        return fail(rec::join({"Error! The nodes ", int_text(i + 1), " and ", int_text(j + 1),
                               " of [", id,
                               "] lie at the same position: no Hessian matrix is written."}));
      ++bonds;
      rij2_sum += r2;
    }

  // The elements: the blocks of the network layer (network/Springs.hpp),
  // which the modes solver computes too.
  const double k = static_cast<double>(force_constant);
  // Every chunk is laid out in a buffer of its own, on the worker threads,
  // and written in order: the file is the same whatever the thread count.
  const bool written = text_file == HessianText::written;
  auto make = [&](const ElementChunk& c, std::string& text, ChunkResult& result) {
    if (written) text.resize(c.records * ElementWriter::kRecord + rec::kFieldSlack);
    ElementWriter writer(written ? text.data() : nullptr);
    double block[3][3];
    if (c.diagonal) {
      for (int32_t i = c.first; i < c.last && result.bad_i < 0; ++i) {
        const int32_t* neighbours = contacts.index.data();
        network::diagonal_block(nodes, k, i, neighbours + contacts.start[i],
                                neighbours + contacts.start[i + 1], block);
        if (!writer.block(block, 3 * i, 3 * i, ElementWriter::Part::upper)) result.bad_i = i;
      }
    } else {
      // Off-diagonal blocks of the pairs in contact with j > i.
      for (int32_t i = c.first; i < c.last && result.bad_i < 0; ++i)
        for (int64_t p = contacts.start[i]; p < contacts.start[i + 1] && result.bad_i < 0; ++p) {
          const int32_t j = contacts.index[p];
          if (j < i) continue;
          network::pair_block(nodes, k, i, j, block);
          if (!writer.block(block, 3 * i, 3 * j, ElementWriter::Part::whole)) {
            result.bad_i = i;
            result.bad_j = j;
          }
        }
    }
    if (written) text.resize(static_cast<std::size_t>(writer.end() - text.data()));
    result.nnz = writer.nnz();
    result.bad_row = writer.bad_row();
    result.bad_column = writer.bad_column();
  };

  std::optional<rec::OutFile> out;
  if (written) out.emplace(hessian_file(id));
  const std::vector<ElementChunk> chunks = element_chunks(n, contacts);
  std::vector<ChunkResult> results(chunks.size());
  int64_t nnz = 0;
  ChunkResult bad;
  double writing_seconds = 0.0;
  auto writing = [&] {
    const progress::Clock clock;
    threads::ordered_chunks(
        chunks.size(), [&](std::size_t c, std::string& text) { make(chunks[c], text, results[c]); },
        [&](std::size_t c, std::string& text) {
          if (results[c].bad_i >= 0) {
            bad = results[c];
            return false;
          }
          if (out) out->append_records(text);
          nnz += results[c].nnz;
          return true;
        });
    // A matrix with an element that is not a number is never renamed into
    // place; a good one is, without waiting for the task beside.
    if (out) {
      if (bad.bad_i >= 0)
        out->discard();
      else
        out->close();
    }
    writing_seconds = clock.seconds();
  };
  if (const std::function<void()> task = beside ? beside(contacts) : nullptr)
    threads::run_beside(task, writing);
  else
    writing();
  if (bad.bad_i >= 0)
    return fail(rec::join(
        {"Error! The Hessian element (", int_text(bad.bad_row), ", ", int_text(bad.bad_column),
         ") of [", id, "] is not a finite number (",
         bad.bad_j >= 0
             ? rec::join({"nodes ", int_text(bad.bad_i + 1), " and ", int_text(bad.bad_j + 1)})
             : rec::join({"diagonal block of node ", int_text(bad.bad_i + 1)}),
         "): no Hessian matrix is written."}));

  progress::report(writing_seconds, {"the Hessian of [", id, "]: ", int_text(nnz),
                                     written ? " elements written" : " elements counted"});
  // Matrix statistics; the sparseness in 4-byte reals.
  const float n2 = static_cast<float>(static_cast<int64_t>(n) * n);
  const double sparseness = static_cast<double>(static_cast<float>(nnz) / (n2 * 9.0f));
  echo.list({"    "});
  echo.write("(A,I)", {"The total non-zero matrix elements is : ", nnz});
  echo.list({"    "});
  echo.write("(A,F)", {"The total spareness of the Hessian Matrix is : ", sparseness});
  echo.list({"    "});

  // Network statistics; the average in 4-byte reals.
  const double bond_average =
      static_cast<double>(static_cast<float>(bonds) / static_cast<float>(n));
  const double within_cutoff = 2.0 * bond_average;
  echo.write("(A,F)", {"The average bond number per node is : ", bond_average});
  echo.write("(A,F)", {"The average nodes number within the cutoff : ", within_cutoff});
  if (rij_sum == RijSum::logged) log.write("(A,F)", {"The sum of rij^2 : ", rij2_sum});
  echo.list({"    "});
  log.close();
  return true;
}

}  // namespace anm
