// Every descriptor class of the UPS items, for the table builders.
#pragma once

#include "comm/parsers/ackparams.h"
#include "comm/engine/allowedvalues.h"
#include "comm/parsers/convertparams.h"
#include "comm/parsers/lengthparams.h"
#include "comm/engine/pollparam.h"
#include "comm/parsers/readingparams.h"
#include "comm/parsers/registerparams.h"
#include "comm/parsers/statusparams.h"
#include "comm/protocols/upsidentity.h"
