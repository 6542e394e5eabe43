; POKEY AT 0440: the header's POKEY location, the program's own detection and a tone.
POKEY_BASE = $0440
.include "header.inc"
A78_HEADER_V "KORVAXEON POKEY AT 0440", 32768, 3, $04, $00, 0, 0, 0, 0, 0
.include "pokeyat.inc"
