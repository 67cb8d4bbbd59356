/*
 * Hands the command line to runApplication and returns its exit code.
 */
#include "app/ApplicationMain.h"

int main(int argc, char** argv)
{
    return ostrel::runApplication(argc, argv);
}
