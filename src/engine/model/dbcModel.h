// The whole object model: the structure and every object kind.
#pragma once

#include "engine/model/IbKeywords.h"
#include "engine/model/dbcClasses.h"
#include "engine/model/dbcObjs.h"
