; The interval timer read as hard as a program can: with the test card's text
; on screen (so Maria's DMA holds the processor on every text line), the main
; loop starts the timer in each of its four intervals in turn, through the
; registers and their mirrors at 0x029C-0x029F, and polls INTIM and the
; timer's flag through their mirrors at 0x0286/0x0287 too, on past the
; expiry while the count runs down one a cycle. Some passes wait for the
; line's end (WSYNC) between polls, and the last phase rewrites TIM64T before
; every read, as a game's frame timing loop may.
;
; Every value read goes into LOG (a 2 KB ring) and into the 16-bit CHECKSUM,
; which rotates before each add so that the order of the reads counts too.
.include "a7800.inc"
.include "testcard.inc"

A78_HEADER "KORVAXEON TIMER", 32768, 0, 0

TIM1T    = $0294
T1024T   = $0297
INTIM    = $0284
TIMFLAG  = $0285
LOG      = $2300        ; 1 KB ring of values read, ends before the stack's mirror
CHECKSUM = $2290        ; 2 bytes
phase    = $60          ; 0-7: which interval and which register set
log_ptr  = $62          ; 2 bytes, into LOG
polls    = $64

.segment "RODATA"
; The value each phase writes: short ones that expire within a poll, long ones that do not.
start_values:
        .byte 37, 9, 3, 1, 200, 40, 5, 2
title:  .byte "INTERVAL TIMER", 0

.segment "CODE"
reset:
        KX_INIT
        jsr tc_setup
        PRINT 0, 0, title
        lda #<LOG
        sta log_ptr
        lda #>LOG
        sta log_ptr+1
        lda #CTRL_320AC
        sta CTRL
main:
        lda phase
        and #7
        tax
        lda start_values,x
        ldy phase
        cpy #4
        bcs :+
        sta TIM1T,x         ; phases 0-3: the registers
        jmp @started
:       sta TIM1T+8-4,x     ; phases 4-7: their mirrors, intervals 1, 8, 64, 1024
@started:
        lda #120
        sta polls
@poll:  lda INTIM
        jsr note
        lda TIMFLAG
        jsr note
        lda phase
        cmp #2
        bne :+
        sta WSYNC           ; phase 2 polls once a line
:       cmp #5
        bne :+
        lda $0286           ; phase 5 through the read mirrors
        jsr note
        lda $0287
        jsr note
:       dec polls
        bne @poll
        lda phase
        cmp #7
        bne @next
        ; The frame-timing loop: TIM64T rewritten before every read.
        ldx #100
:       stx TIM1T+2
        lda INTIM
        jsr note
        dex
        bne :-
@next:  lda phase
        cmp #3
        bne :+
        jsr wait_blanks     ; phase 3 waits with the timer running
:       inc phase
        lda phase
        and #7
        sta phase
        jmp main

; A into the ring and the checksum.
note:
        ldy #0
        sta (log_ptr),y
        inc log_ptr
        bne :+
        inc log_ptr+1
        ldy log_ptr+1
        cpy #>(LOG + $0400)
        bne :+
        ldy #>LOG
        sty log_ptr+1
:       asl CHECKSUM
        rol CHECKSUM+1
        bcc :+
        inc CHECKSUM
:       clc
        adc CHECKSUM
        sta CHECKSUM
        bcc :+
        inc CHECKSUM+1
:       rts

; The two wait loops a game's frame takes: for the picture, then for the
; vertical blank, the second with its branch across a page.
wait_blanks:
        lda #40             ; longer than a frame: it still runs when the waits end
        sta T1024T
:       lda MSTAT
        bmi :-
        lda INTIM
        jsr note
        jsr wait_blank_across
        lda INTIM
        jsr note
        lda TIMFLAG
        jmp note

.segment "HOLE"
.res $FC
wait_blank_across:
        bit a:MSTAT         ; BIT absolute at 0x90FC, its branch at 0x90FF
        .byte $10, $FB      ; BPL wait_blank_across, across the page
        rts

.segment "CODE"
nmi:
        rti

.segment "VECTORS"
        .word nmi, reset, nmi
