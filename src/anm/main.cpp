#include "anm/ANM_Hessian_Generator.hpp"

int main() { anm::anm_hessian_generator(); }
