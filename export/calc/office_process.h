#pragma once
// Whether this user has an office running. Reaching the user's office starts one when none runs,
// and that one would stay behind without a window: the export asks first.

bool user_office_running();
