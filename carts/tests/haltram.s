; Type 13: a linear 32 KB image with halt-banked RAM at 0x4000 (cart-type word bit 14).
.include "ramat4000.inc"
.include "header.inc"
A78_HEADER_V "KORVAXEON LINEAR HALT RAM", 32768, 3, $40, $00, 0, 0, 0, 0, 0
.segment "RODATA"
title:  .byte "TYPE 13  LINEAR, HALT RAM", 0
want:   .byte "RAM-H", 0
