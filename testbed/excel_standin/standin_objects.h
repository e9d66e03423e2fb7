#pragma once
// Excel's Application, Worksheet and Range, as much of them as the export drives.

#include "testbed/excel_standin/standin_com.h"
#include "testbed/excel_standin/standin_sheet.h"

#include <memory>

// The Application object, with one reference for the caller.
ComRef<IDispatch> make_application(std::shared_ptr<Sheet> sheet);
