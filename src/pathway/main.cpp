/*
 * Turns the arguments, then the pathway run, into one exit status.
 */
#include "common/records.hpp"
#include "pathway/Program_Usage.hpp"
#include "pathway/Transition_Pathway.hpp"

int main(int argc, char** argv) {
  if (const int status = rec::handle_arguments(tp::usage(), argc, argv); status >= 0) return status;
  try {
    tp::transition_pathway();
  } catch (const rec::Stop& stop) {
    // A completed run also ends here, through its stop.
    return rec::finish(stop);
  }
  return rec::finish();
}
