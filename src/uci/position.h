#pragma once
// The "position" command.

// Sets the current position from a line that begins "position ". The line may be cut in place.
void uci_set_position(char *line);
