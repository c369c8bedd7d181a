// The anm_hessian batch driver.
#pragma once

#include <string>
#include <string_view>

namespace anm {

// The whole batch: reads "PDBList.inp" and "runANM.inp" from the working
// directory, handles every structure of the list, and ends the process (with
// status 1 when any structure of the list produced no "_Hessian.dat").
[[noreturn]] void anm_hessian_generator();

// The identifier with every character outside the printable ASCII range
// shown as its code in angle brackets, for messages.
std::string shown_identifier(std::string_view pdb_id);

}  // namespace anm
