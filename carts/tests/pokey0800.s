; POKEY AT 0800 (V4): the header's POKEY location, the program's own detection and a tone.
POKEY_BASE = $0800
.include "header.inc"
A78_HEADER_V "KORVAXEON POKEY AT 0800 (V4)", 32768, 4, 0, 0, 0, 0, 0, 4, 0
.include "pokeyat.inc"
