// Every descriptor class of the UPS items, for the table builders.
#pragma once

#include "comm/ackparams.h"
#include "comm/allowedvalues.h"
#include "comm/convertparams.h"
#include "comm/lengthparams.h"
#include "comm/pollparam.h"
#include "comm/readingparams.h"
#include "comm/registerparams.h"
#include "comm/statusparams.h"
#include "comm/upsidentity.h"
