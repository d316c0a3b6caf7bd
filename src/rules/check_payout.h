// The best-payouts table and the word milestones. Pure functions.
#pragma once

#include <cstdint>
#include <string>

#include "shell/records.h"

namespace tz::checkPayout {

// Enters [payout, gameNumber] into the table (changed in place and
// returned): the game's earlier row goes, the new row goes below every row
// of an equal payout, row 11 keeps the row last pushed out of row 10.
PayoutTable& checkPayout(int64_t payout, int64_t gameNumber, PayoutTable& table);

// The milestone a count of valid words reaches: none ("no"), the letter
// bonus ("letterbonus") or a treasure chest ("special").
enum class Milestone { No, LetterBonus, Special };
Milestone checkWordBonus(int64_t count);
// Coins per letter of the letter bonus: 500 .. 1000.
int64_t letterBonus(int64_t count);
// Mark after the word-count dots: "T" (a chest ends this group) or "+".
enum class Mark { Plus, T };
Mark xNext(int64_t count);
// The mark as the dots show it.
const char* markText(Mark m);

}  // namespace tz::checkPayout
