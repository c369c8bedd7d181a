#include "pathway/Transition_Pathway.hpp"

int main() { tp::transition_pathway(); }
