/*
 * Hands the command line to MXProgram::run, with no step before the hub.
 */
#include "MXProgram.h"

int main(int argc, char *argv[])
{
    return MXProgram::run(argc, argv);
}
