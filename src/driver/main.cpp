/*
 * Runs the assembler on the standard streams and returns its status.
 */
#include <cstdio>

#include "driver/driver.h"

int main(int argc, char** argv) { return RunOrvik(argc, argv, stdin, stdout); }
