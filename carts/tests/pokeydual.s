; Two POKEYs, at 0x0450 and 0x0440 (version 4 audio 3): both detected, both sounding.
POKEY_BASE = $0450
SECOND_BASE = $0440
.include "header.inc"
A78_HEADER_V "KORVAXEON TWO POKEYS", 32768, 4, $04, $40, 0, 0, 0, 3, 0
.include "pokeyat.inc"
