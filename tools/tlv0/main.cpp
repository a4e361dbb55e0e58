/// @file
/// Entry point of the console companion.
#include "tlv0.h"

int main(int argc, char** argv) {
    return tlv0_main(std::vector<std::string>(argv + 1, argv + argc));
}
