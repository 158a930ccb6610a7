/*
 * Answers KC_ESC at once for every argument, without reading a key.
 */
#include "ui/dive_editor.h"

#include "ui/console.h"

int edit_dive(int) { return KC_ESC; }  // placeholder
