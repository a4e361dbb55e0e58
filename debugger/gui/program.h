/// @file
/// The debugger's program entry: the command line, the choice between the window and the
/// console, the start-up work (model, groups, sequence verification) and the end of the run.
#pragma once

class CIHMTlv0Debug;
struct CStartupOptions;

/// Runs the debugger on the program's arguments; always gives 0.
int tlv0DebugMain(int argc, char** argv);

/// The start-up work the arguments ask of `window` (usage text, model, groups, sequence
/// verification), with the message collection already emptied; what went wrong is shown on
/// the console in console mode, in the window's dialogs otherwise.
void runStartUp(CIHMTlv0Debug& window, const CStartupOptions& options);
