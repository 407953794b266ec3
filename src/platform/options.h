#pragma once
// The engine's whole configuration: a fixed table of UCI options, each value held as text and
// converted where it is read.
#include <cstdint>

struct option_entry {
    const char *option_name; // announced and matched without regard to letter case
    int32_t listed;          // 0: settable and readable, but not announced by "uci"
    const char *default_value;
    const char *kind;    // "spin", "check", "string" or "combo"
    const char *limits;  // appended to the announcement; empty for none
    char *current_value; // heap text owned by the row; null until the defaults are loaded
};

constexpr int32_t OPTION_COUNT = 34;

// The rows in announcement order, then one row with a null name that ends every walk.
extern option_entry option_table[OPTION_COUNT + 1];

void option_load_defaults();
// False, changing nothing, when no row has the name.
bool option_store(const char *name, const char *value);
// Fatal for a name no row has: only a fault of the engine asks for one.
const char *option_get(const char *name);
// Base-10 conversion; values beyond the int32 range read as its nearest end.
int32_t option_int(const char *name);
// option_int kept within [low, high]: the controller should keep to the announced limits, and
// every reader that sizes an array or a loop by an option reads it through this.
int32_t option_int_clamped(const char *name, int32_t low, int32_t high);
// The held text itself: valid until the next store of that option.
const char *option_text(const char *name);
// True for "true", "yes" and "1" in any letter case.
bool option_flag(const char *name);
// The "option" lines of the "uci" reply.
void option_send_list();
