// Cpu: the console's NMOS 6502. The frame loop calls executeInstruction over
// and over; Maria calls nmi; the machine reset calls resetSequence.
#pragma once
#include <cstdint>
#include <string>

struct CpuRegisters {
  uint8_t a = 0;    // accumulator
  uint8_t x = 0;    // index register X
  uint8_t y = 0;    // index register Y
  uint8_t p = 0;    // processor status, one plain byte
  uint8_t s = 0;    // stack pointer; the stack lives at 0x0100 + s
  uint16_t pc = 0;  // program counter
};

namespace Cpu {

constexpr uint8_t FLAG_C = 0x01;
constexpr uint8_t FLAG_Z = 0x02;
constexpr uint8_t FLAG_I = 0x04;
constexpr uint8_t FLAG_D = 0x08;
constexpr uint8_t FLAG_B = 0x10;
constexpr uint8_t FLAG_UNUSED = 0x20;
constexpr uint8_t FLAG_V = 0x40;
constexpr uint8_t FLAG_N = 0x80;

// Interrupt vectors, read straight from the memory array (no bus side effects).
constexpr uint16_t NMI_VECTOR = 0xFFFA;
constexpr uint16_t RESET_VECTOR = 0xFFFC;
constexpr uint16_t BREAK_VECTOR = 0xFFFE;

// The registers; read and written directly by the save-state format.
extern CpuRegisters registers;

// Runs one instruction; returns its processor cycles (0 for an undefined opcode).
uint32_t executeInstruction();

// P = 0x26, PC from the reset vector; returns 6.
uint32_t resetSequence();

// Enters the non-maskable interrupt whatever I says; returns 7.
uint32_t nmi();

// One line of disassembly of the instruction at address, for traces, such as
// "C000  A9 10     LDA #$10". Reads the memory array without bus side effects.
std::string disassemble(uint16_t address);

}  // namespace Cpu
