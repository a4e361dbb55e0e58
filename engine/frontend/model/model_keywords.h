/// @file
/// Keyword texts of the model language in both languages, keyed by display keys (TLV0_...).
#pragma once

#include "foundations/catalogue.h"

const DISPLAY_MESSAGE_ROW* model_keyword_rows();

/// Registers the keyword texts into the process's model-keyword and message catalogues, once.
void register_model_keywords();
