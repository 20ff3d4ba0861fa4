#pragma once

// The message shown for each failure code of the run.

#include "updaterun/core/RunCodes.h"

#include <string>

namespace updaterun {

inline constexpr char kNoUpdatesNeeded[] = "Продуктите не се нуждаят от актуализиране!";
inline constexpr char kContactSupport[] = "Моля обърнете се към екипа за поддръжка на програмата!";

} // namespace updaterun
