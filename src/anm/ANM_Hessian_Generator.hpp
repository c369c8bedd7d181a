// The anm_hessian batch driver.
#pragma once

namespace anm {

// The whole batch: reads "PDBList.inp" and "runANM.inp" from the working
// directory, handles every structure of the list, and ends the process (with
// status 1 when any structure of the list produced no "_Hessian.dat").
[[noreturn]] void anm_hessian_generator();

}  // namespace anm
