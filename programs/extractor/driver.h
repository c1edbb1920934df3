// The whole run of the tool, from the command line to the summary.
#pragma once

// Returns the process exit status: 0 for a complete run, 1 for a failed one.
int RunExtractor(int argc, char** argv);
