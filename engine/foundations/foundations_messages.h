/// @file
/// The rows every reporter registers: the shared ALL_ messages and the criticity keywords.
#pragma once

#include "foundations/catalogue.h"

const ERROR_MESSAGE_ROW* foundation_message_rows();
const DISPLAY_MESSAGE_ROW* criticity_keyword_rows();
