#pragma once
// Putting what more files, or another batch, hold after what a review holds already.

#include "backup/backup_reading.h"

// Moves everything `more` holds to the end of `into`, its measurements' blocks renumbered to
// point at the same blocks there.
void append_review_data(ReviewData& into, ReviewData more);
