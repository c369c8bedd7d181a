#include "deformation/Deformation_Vectors.hpp"
#include "modes/ANM_Modes.hpp"

int main() { dv::deformation_vectors(&modes::anm_modes); }
