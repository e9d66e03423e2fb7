#pragma once
// Excel's Application, Worksheet and Range, as much of them as the export drives.

#include "standin_com.h"
#include "standin_sheet.h"

#include <memory>

// The Application object, with one reference for the caller.
ComRef<IDispatch> make_application(std::shared_ptr<Sheet> sheet);
