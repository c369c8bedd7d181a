#include <csignal>

#include "common/records.hpp"
#include "pathway/Program_Usage.hpp"
#include "pathway/Transition_Pathway.hpp"

int main(int argc, char** argv) {
  // A write past the file-size limit fails as on a full disk (reported,
  // temporaries removed, exit status 1) instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  if (const int status = cli::handle_arguments(tp::usage(), argc, argv); status >= 0) return status;
  try {
    tp::transition_pathway(cli::option_given(argc, argv, tp::kYesOption) ? tp::Confirmation::yes
                                                                   : tp::Confirmation::ask);
  } catch (const rec::Stop& stop) {
    return rec::finish(stop);
  }
  return rec::finish();
}
