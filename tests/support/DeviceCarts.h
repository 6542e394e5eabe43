// Where the device test cartridges are built and where each leaves its
// reading: the text it shows (RESULT, zero-ended) and the raw bytes (VALUES).
#pragma once
#include <cstdint>
#include <string>

#ifndef KORVAXEON_CARTS_DIR
#error "carts/CMakeLists.txt defines where the cartridges are built"
#endif

namespace test {

inline const std::string CARTS = KORVAXEON_CARTS_DIR;
constexpr uint16_t RESULT = 0x2200;
constexpr uint16_t VALUES = 0x2240;

}  // namespace test
