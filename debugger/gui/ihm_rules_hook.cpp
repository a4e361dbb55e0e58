/// @file
/// The rules panels' refresh, called with every other panel's; those panels fill it.
#include "ihm_tlv0debug.h"

void CIHMTlv0Debug::refreshRuleViews() {}
