#pragma once

// The message shown for each failure code of the run.

#include <string>

namespace updaterun {

// The code's message; empty for codes without one (109 among them: it is
// shown as an information dialog instead).
std::string FailureMessage(int Code);

inline constexpr char kNoUpdatesNeeded[] = "Продуктите не се нуждаят от актуализиране!";
inline constexpr char kContactSupport[] = "Моля обърнете се към екипа за поддръжка на програмата!";

} // namespace updaterun
