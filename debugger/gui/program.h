/// @file
/// The debugger's program entry: the command line, the choice between the window and the
/// console, the start-up work (model, groups, sequence verification) and the end of the run.
#pragma once

/// Runs the debugger on the program's arguments; always gives 0.
int tlv0DebugMain(int argc, char** argv);
