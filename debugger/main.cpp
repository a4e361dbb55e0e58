/// @file
/// Tlv0Debug: the debugger's window, or its batch verification of recorded sequences.
#include "gui/program.h"

int main(int argc, char** argv) {
    return tlv0DebugMain(argc, argv);
}
