#include "common/records.hpp"
#include "pathway/Transition_Pathway.hpp"

int main() {
  try {
    tp::transition_pathway();
  } catch (const rec::Stop& stop) {
    return rec::finish(stop);
  }
  return rec::finish();
}
