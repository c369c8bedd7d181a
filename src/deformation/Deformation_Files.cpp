/*
 * Turns a set of node displacements into text records, one per common node, and manages the files
 * that hold them. Formatting and writing are separate steps, so a caller can hold the records in
 * memory and decide later whether they reach the disk. Formatting also reads each record back,
 * which gives the caller the rounded values a reader of the file will get. The check for existing
 * files has to run before the first write, because it removes what it accepts.
 */
#include "deformation/Deformation_Files.hpp"

#include <cstdio>

#include "common/Math_Subroutine.hpp"
#include "common/Pair_Names.hpp"
#include "common/records.hpp"

namespace dv {

int64_t record_count(const std::string& file) {
  rec::InFile in(file);
  std::string_view line;
  int64_t count = 0;
  while (in.next(line))
    if (line.find_first_not_of(" \t") != std::string_view::npos)
      ++count;
  in.close();
  return count;
}

void check_existing(const std::vector<std::string>& ids, int32_t iteration_count,
                    int32_t common_count) {
  // Removal waits until every file has been checked, so a mismatch found late stops the run with
  // the earlier files still in place.
  std::vector<std::string> earlier;
  for (const std::string& id : ids)
    for (int32_t i = 1; i <= iteration_count; ++i) {
      const std::string file = names::deformation_file(id, i);
      // A missing iteration does not end the search: with files 1 and 3 present, both are found.
      if (!rec::exists(file)) continue;
      const int64_t count = record_count(file);
      if (count == common_count) {
        earlier.push_back(file);
        continue;
      }
      rec::stop_with_console_line(
          {"Error! The existing deformation file [", file, "] holds ", rec::int_text(count),
           " records, but the structures have ", rec::int_text(common_count),
           " common nodes: it was made for other nodes. Remove it to write a new one."});
    }
  for (const std::string& file : earlier) rec::remove_output(file);
}

void format_deformation(const std::string& file, const tp::CommonNodes& common_nodes,
                        const pdb::Structure& labels, const std::vector<double>& step,
                        std::string& records, tp::CoordSet& written) {
  // Columns of a deformation record (pathway reads the first four values
  // free-form; the node label after them is for the reader):
  //   1-6 node number I6   7-20 dx F14.6   21-34 dy F14.6   35-48 dz F14.6
  //   51 chain A1   52-56 residue number I5   58-60 residue name A3
  //   62-65 atom name A4
  static const rec::Format layout("(I6,3F14.6,2X,A1,I5,1X,A3,1X,A4)");
  // Coordinate sets hold all x, then all y, then all z: with n = 100, the node at j = 4 takes
  // elements 4, 104 and 204.
  const std::size_t n = common_nodes.size();
  written.assign(3 * n, 0.0f);
  records.clear();
  std::string text;
  for (std::size_t j = 0; j < n; ++j) {
    const pdb::NodeSite& s = common_nodes[j];
    // A chain name of several characters is cut to its first (column 51).
    const std::string_view chain = std::string_view(labels.chains.name(s.chain)).substr(0, 1);
    text = rec::format(layout, {static_cast<int32_t>(j + 1), step[j], step[n + j], step[2 * n + j],
                                chain, s.residue,
                                labels.residue_name(s.model, s.chain, s.residue, s.atom),
                                labels.atom_name(s.model, s.chain, s.residue, s.atom)});
    int32_t number = 0;
    float v[3] = {0.0f, 0.0f, 0.0f};
    // A value too wide for its field prints as stars; F14.6 has room for 1234567.0 but not for
    // 12345678.0.
    if (text.find('*') != std::string::npos ||
        rec::list_record(text, {number, v[0], v[1], v[2]}) != rec::Status::ok)
      rec::stop_error(rec::join({"Error! The displacement of node ", rec::int_text(static_cast<int64_t>(j + 1)),
                                 " does not fit the columns of [", file, "]: ", text}));
    // The value kept is the one read from the text: a step of 0.12345678 is stored as 0.123457.
    for (std::size_t c = 0; c < 3; ++c) written[c * n + j] = v[c];
    records += text;
    records += '\n';
  }
}

void write_deformation(const std::string& file, const std::string& records) {
  rec::OutFile out(file);  // under a temporary name until it is closed
  out.append_records(records);
  out.close();
}

void write_deformation(const std::string& file, const tp::CommonNodes& common_nodes,
                       const pdb::Structure& labels, const std::vector<double>& step,
                       tp::CoordSet& written) {
  // Formatting can stop the run, so it is finished before the file is opened.
  std::string records;
  format_deformation(file, common_nodes, labels, step, records, written);
  write_deformation(file, records);
}

}  // namespace dv
