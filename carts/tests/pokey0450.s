; POKEY AT 0450: the header's POKEY location, the program's own detection and a tone.
POKEY_BASE = $0450
.include "header.inc"
A78_HEADER_V "KORVAXEON POKEY AT 0450", 32768, 3, $00, $40, 0, 0, 0, 0, 0
.include "pokeyat.inc"
