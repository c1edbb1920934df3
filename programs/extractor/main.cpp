/*
 * Hands the command line to RunExtractor, whose result becomes the exit status.
 */
#include "extractor/driver.h"

int main(int argc, char** argv)
{
    return RunExtractor(argc, argv);
}
