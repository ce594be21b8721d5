// The library's plain event: a closure given the control (or object) that fires it.
#pragma once

#include <functional>

class TObject;

using TNotifyEvent = std::function<void(TObject* ASender)>;
