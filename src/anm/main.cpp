#include "anm/ANM_Hessian_Generator.hpp"
#include "anm/Program_Usage.hpp"

int main(int argc, char** argv) {
  if (const int status = cg::handle_arguments(anm::usage(), argc, argv); status >= 0) return status;
  anm::anm_hessian_generator();
}
