/*
 * Starts the program by handing the command line to ProcessEntry::main.
 */
#include "App/ProcessEntry.h"

int main(int argc, char *argv[])
{
    return vellora::ProcessEntry::main(argc, argv);
}
