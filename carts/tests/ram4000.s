; Type 10: a linear 32 KB image with 16 KB of RAM at 0x4000 (cart-type word bit 2).
.include "ramat4000.inc"
A78_HEADER "KORVAXEON LINEAR RAM AT 4000", 32768, 0, 4
.segment "RODATA"
title:  .byte "TYPE 10  LINEAR, RAM AT 4000", 0
want:   .byte "RAM--", 0
