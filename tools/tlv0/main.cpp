/// @file
/// Entry point of the console companion.
#include "foundations/platform/platform.h"
#include "tlv0.h"

int main(int argc, char** argv) {
    platform::watch_stops();
    return tlv0_main(std::vector<std::string>(argv + 1, argv + argc));
}
