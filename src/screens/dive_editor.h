// The dive editor.
#pragma once

// Edits the dive in this slot of the current diver; returns the key that
// ended it (always Esc).
int edit_dive(int slot);
