// The shifted factorisation on MUMPS (CeCILL-C), its sequential build.
#include "modes/Inertia.hpp"

#include <dlfcn.h>
#include <dmumps_c.h>

#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace modes {

namespace {

// MUMPS keeps some state of its own between calls: one call at a time.
std::mutex& mumps_lock() {
  static std::mutex m;
  return m;
}

// OpenBLAS on one thread while a factorisation works (its dense kernels
// would otherwise share the work differently with every thread count, and
// round differently); the reference BLAS has no threads to pin.
class OneBlasThread {
 public:
  OneBlasThread() {
    set_ = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
    auto get = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
    if (set_ && get) {
      old_ = get();
      set_(1);
    } else {
      set_ = nullptr;
    }
  }
  ~OneBlasThread() {
    if (set_) set_(old_);
  }
  OneBlasThread(const OneBlasThread&) = delete;
  OneBlasThread& operator=(const OneBlasThread&) = delete;

 private:
  void (*set_)(int) = nullptr;
  int old_ = 1;
};

constexpr MUMPS_INT kHostWorks = 1, kSymmetricIndefinite = 2, kInit = -1, kEnd = -2,
                    kAnalyse = 1, kFactor = 2, kSolve = 3;
constexpr MUMPS_INT kCommWorld = -987654;
constexpr MUMPS_INT kPord = 4, kAmf = 2, kGiven = 1;
// AMD for small matrices: PORD's multisector stops the process on orders
// of a few unknowns (a GNM network of two nodes).
constexpr MUMPS_INT kAmd = 0;
constexpr int32_t kPordSmallest = 200;

}  // namespace

struct ShiftedFactor::State {
  DMUMPS_STRUC_C id{};
  std::vector<MUMPS_INT> row, col;  // 1-based
  bool live = false;
  void call(MUMPS_INT job) {
    id.job = job;
    OneBlasThread pin;
    dmumps_c(&id);
  }
  ~State() {
    if (live) {
      std::lock_guard<std::mutex> lock(mumps_lock());
      call(kEnd);
    }
  }
  std::string error() const {
    return "modes: the sparse factorisation failed (MUMPS error " + std::to_string(id.infog[0]) +
           ", " + std::to_string(id.infog[1]) + ")";
  }
};

ShiftedFactor::ShiftedFactor(int32_t order, std::vector<int32_t> row, std::vector<int32_t> col,
                             std::vector<double> value, int block, Ordering ordering,
                             std::vector<int32_t> pivots)
    : state_(std::make_unique<State>()), value_(std::move(value)) {
  if (row.size() != col.size() || row.size() != value_.size())
    throw std::invalid_argument("modes: the factor's element lists differ in size");
  State& s = *state_;
  s.row.resize(row.size());
  s.col.resize(col.size());
  diagonal_.assign(static_cast<std::size_t>(order), -1);
  for (std::size_t e = 0; e < row.size(); ++e) {
    s.row[e] = row[e] + 1;
    s.col[e] = col[e] + 1;
    if (row[e] == col[e]) diagonal_[static_cast<std::size_t>(row[e])] = static_cast<int64_t>(e);
  }
  for (int64_t d : diagonal_)
    if (d < 0) throw std::invalid_argument("modes: the factor's matrix lacks a diagonal element");
  row.clear();
  col.clear();
  std::lock_guard<std::mutex> lock(mumps_lock());
  s.id.par = kHostWorks;
  s.id.sym = kSymmetricIndefinite;
  s.id.comm_fortran = kCommWorld;
  s.call(kInit);
  s.live = true;
  // No messages, statistics or diagnostics on any stream.
  s.id.icntl[0] = -1;
  s.id.icntl[1] = -1;
  s.id.icntl[2] = -1;
  s.id.icntl[3] = 0;
  if (block > 1) s.id.icntl[14] = -block;
  s.id.icntl[6] = ordering == Ordering::minimum_fill ? kAmf : order < kPordSmallest ? kAmd : kPord;
  std::vector<MUMPS_INT> given;
  if (!pivots.empty()) {
    if (pivots.size() != static_cast<std::size_t>(order))
      throw std::invalid_argument("modes: the factor's pivot order differs in size");
    given.resize(pivots.size());
    for (std::size_t i = 0; i < pivots.size(); ++i) given[i] = pivots[i] + 1;
    s.id.icntl[6] = kGiven;
    s.id.perm_in = given.data();
  }
  s.id.n = order;
  s.id.nnz = static_cast<MUMPS_INT8>(s.row.size());
  s.id.irn = s.row.data();
  s.id.jcn = s.col.data();
  s.id.a = value_.data();  // the analysis may scale and permute by the values
  s.call(kAnalyse);
  s.id.a = nullptr;
  s.id.perm_in = nullptr;
  if (s.id.infog[0] < 0) throw FactorFailure(s.error());
  pivots_.resize(static_cast<std::size_t>(order));
  for (int32_t i = 0; i < order; ++i) pivots_[static_cast<std::size_t>(i)] = s.id.sym_perm[i] - 1;
  flops_ = s.id.rinfog[0];

  // INFOG(17): the megabytes of the factorisation, in core.
  bytes_ = 1e6 * static_cast<double>(s.id.infog[16]);
}

ShiftedFactor::~ShiftedFactor() = default;

void ShiftedFactor::factor(double sigma) {
  State& s = *state_;
  std::vector<double> a = value_;
  for (int64_t d : diagonal_) a[static_cast<std::size_t>(d)] -= sigma;
  std::lock_guard<std::mutex> lock(mumps_lock());
  s.id.a = a.data();
  // Work space beyond the analysis' estimate: 30 %, more after a shortfall
  // (errors -8, -9: too small).
  for (int percent = 30;; percent *= 2) {
    s.id.icntl[13] = percent;
    s.call(kFactor);
    if (s.id.infog[0] == -13)
      throw FactorFailure("modes: the sparse factorisation does not fit in memory");
    if ((s.id.infog[0] == -8 || s.id.infog[0] == -9) && percent < 1000) continue;
    break;
  }
  s.id.a = nullptr;
  if (s.id.infog[0] < 0) throw FactorFailure(s.error());
  sigma_ = sigma;
  negative_ = s.id.infog[11];
}

void ShiftedFactor::solve(Eigen::MatrixXd& x) const {
  State& s = *state_;
  if (x.size() == 0) return;
  std::lock_guard<std::mutex> lock(mumps_lock());
  s.id.icntl[19] = 0;  // dense right-hand sides
  s.id.icntl[20] = 0;  // the solution over them
  s.id.nrhs = static_cast<MUMPS_INT>(x.cols());
  s.id.lrhs = static_cast<MUMPS_INT>(x.rows());
  s.id.rhs = x.data();
  s.call(kSolve);
  s.id.rhs = nullptr;
  if (s.id.infog[0] < 0) throw FactorFailure(s.error());
}

}  // namespace modes
