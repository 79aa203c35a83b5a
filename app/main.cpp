/*
 * Passes the result of Program::Main straight to Program::Exit.
 */
#include "app/program.h"

int main(int argc, char** argv) { quorvel::Program::Exit(quorvel::Program::Main(argc, argv)); }
