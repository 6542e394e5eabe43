; Type 11: a linear 32 KB image with mirror RAM at 0x4000 (cart-type word bit 7).
.include "ramat4000.inc"
A78_HEADER "KORVAXEON LINEAR MIRROR RAM", 32768, 0, $80
.segment "RODATA"
title:  .byte "TYPE 11  LINEAR, MIRROR RAM", 0
want:   .byte "RAMX-", 0
