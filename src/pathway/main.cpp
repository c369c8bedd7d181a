#include "pathway/Program_Usage.hpp"
#include "pathway/Transition_Pathway.hpp"

int main(int argc, char** argv) {
  if (const int status = cg::handle_arguments(tp::usage(), argc, argv); status >= 0) return status;
  tp::transition_pathway();
}
