/// @file
/// The console companion's messages and usage texts.
#pragma once

#include "foundations/catalogue.h"

/// Registers the rows into the process reporter and message catalogue, once.
void register_tlv0_messages();
