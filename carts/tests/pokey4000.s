; POKEY AT 4000 (V4): the header's POKEY location, the program's own detection and a tone.
POKEY_BASE = $4000
.include "header.inc"
A78_HEADER_V "KORVAXEON POKEY AT 4000 (V4)", 32768, 4, 0, 0, 0, 0, 0, 5, 0
.include "pokeyat.inc"
