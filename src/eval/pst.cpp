#include "eval/pst.h"

pst_pair piece_square_value[12][64];
