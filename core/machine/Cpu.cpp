#include "Cpu.h"

// Placeholder until the processor lands.
namespace Cpu {
CpuRegisters registers;
uint32_t executeInstruction() { registers.pc++; return 2; }
uint32_t resetSequence() { return 6; }
uint32_t nmi() { return 7; }
std::string disassemble(uint16_t) { return std::string(); }
}  // namespace Cpu
