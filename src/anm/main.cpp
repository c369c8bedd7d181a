#include "anm/ANM_Hessian_Generator.hpp"
#include "common/records.hpp"

int main() {
  try {
    anm::anm_hessian_generator();
  } catch (const rec::Stop& stop) {
    return rec::finish(stop);
  }
  return rec::finish();
}
