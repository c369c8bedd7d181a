// The nodes of an elastic network: coordinates and a weight each, in the one
// layout every network model reads, and a view of nodes held in that layout
// elsewhere.
#pragma once

#include <cstdint>
#include <vector>

namespace network {

// Node i (0-based) lies at (x[i], y[i], z[i]) with weight w[i]; the four
// lists have one size.
struct Nodes {
  std::vector<double> x, y, z, w;
  int32_t size() const { return static_cast<int32_t>(x.size()); }
  void add(double a, double b, double c, double weight = 1.0) {
    x.push_back(a);
    y.push_back(b);
    z.push_back(c);
    w.push_back(weight);
  }
};

// Nodes read where they are: lists of one size in the layout of Nodes, which
// must outlive the view.  `w` is null for a view made without weights (enough
// for the contacts, not for the springs).
struct NodeView {
  const double* x = nullptr;
  const double* y = nullptr;
  const double* z = nullptr;
  const double* w = nullptr;
  int32_t n = 0;

  // Not explicit: a Nodes is passed wherever a view is read.
  NodeView(const Nodes& nodes)
      : x(nodes.x.data()), y(nodes.y.data()), z(nodes.z.data()), w(nodes.w.data()), n(nodes.size()) {}
  NodeView(const std::vector<double>& xs, const std::vector<double>& ys,
           const std::vector<double>& zs)
      : x(xs.data()), y(ys.data()), z(zs.data()), n(static_cast<int32_t>(xs.size())) {}
  NodeView(const std::vector<double>& xs, const std::vector<double>& ys,
           const std::vector<double>& zs, const std::vector<double>& ws)
      : x(xs.data()), y(ys.data()), z(zs.data()), w(ws.data()), n(static_cast<int32_t>(xs.size())) {}
  int32_t size() const { return n; }
};

}  // namespace network
