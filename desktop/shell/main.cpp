/*
 * Program entry: runs the shell and exits with its status.
 */
#include "shell/coquille.h"

int main(int argc, char** argv) { return qv::coquille::lancerCoquille(argc, argv); }
